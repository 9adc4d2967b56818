#pragma once

#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace gravoc {

// What the simulated pedal holds, as a real pedal would after the editor's messages.
struct PedalState {
    std::uint8_t firmwareVersion = 0x12;
    std::uint16_t algorithmVersion = 0x0004;
    std::uint8_t effectNumber = 0x04;
    // 2 x short-press byte + long-press byte of the last footswitch message.
    std::uint8_t footswitchMode = 0;
    std::array<std::uint8_t, 4> assignFlags{};
    std::array<std::uint16_t, 4> assignAddresses{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // The parameter addresses of the running algorithm, in parameter order (index 10, the range,
    // has none). Taken from the header of each algorithm image the pedal receives.
    std::array<std::uint16_t, 15> parameterAddresses{0x000B, 0x0106, 0x0090, 0x008D, 0x0003,
                                                     0x0098, 0x00A2, 0x0097, 0x008F, 0x0107,
                                                     0xFFFF, 0x000A, 0x0105, 0x0091, 0x0089};
    // Parameter values by device address.
    std::map<std::uint16_t, std::uint32_t> valueByAddress;
    // The four assignable values of the last store command.
    std::array<std::uint32_t, 4> storedValues{};
    int storeCount = 0;
    std::uint8_t midiChannel = 0;
    std::array<std::uint8_t, 2> notesToCut{};
    QByteArray algorithmImage;
    bool bootloader = false;
};

// Faults a test can inject into the pedal's answers.
struct PedalFaults {
    bool noAnswer = false;  // the pedal takes messages but never answers
    int replyDelayMs = 20;  // time from the end of a request to the first byte of the answer
    int splitAfter = -1;    // deliver the answer in two parts, split after this many bytes...
    int splitGapMs = 400;   // ...the second part this much later
    QByteArray garbage;     // answer with these bytes instead of the device-information record
    int recordFields = -1;  // send only this many fields of the device-information record
    bool wireSpeed = false; // answers trickle out at 11,520 bytes per second, as at 115200 baud
    QByteArray uploadAnswer = "Upload successful\r\n"; // the answer to an algorithm image
};

// The pedal as a byte stream: bytes from the editor go in, the pedal's answers come out when their
// time has come. It understands the normal-mode messages (and keeps the state they set, so that the
// device-information record reflects what was sent), algorithm images, and the bootloader's
// synchronisation byte. It records every byte it received.
class PedalSimulator {
public:
    // Milliseconds on some steady clock; tests hand in a clock they advance themselves.
    using Clock = std::function<double()>;

    static constexpr double WireBytesPerMs = 11.52; // 115200 baud, 10 bits per byte

    explicit PedalSimulator(Clock clock = {});

    // Bytes sent by the editor to the pedal.
    void receive(const std::uint8_t* data, qsizetype count);
    void receive(const QByteArray& bytes)
    {
        receive(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
    }

    // Every byte received since the start (or the last clearReceived), and the whole messages
    // made of them.
    const QByteArray& received() const { return m_received; }
    const QList<QByteArray>& messages() const { return m_messages; }
    void clearReceived();

    // Answer bytes whose time has come and that the editor has not read yet.
    qsizetype available() const;
    // Takes up to maxCount of the available bytes, oldest first.
    QByteArray take(qsizetype maxCount);
    // The editor purged its receive queue: what has arrived is gone; what is still on its way
    // arrives later.
    void discardOutput();
    // Queues bytes as if the pedal had sent them now.
    void send(const QByteArray& bytes) { enqueue(bytes, 0); }
    // Milliseconds until the next answer byte arrives, or -1 when none is on its way.
    double msUntilNextByte() const;

    PedalState& state() { return m_state; }
    const PedalState& state() const { return m_state; }
    PedalFaults& faults() { return m_faults; }

    // The device-information record for the current state: decimal fields, each ended by CR, with
    // an LF between fields.
    QByteArray deviceInformationRecord() const;

private:
    struct Pending {
        char byte;
        double readyAt;
    };

    // Length of the message that starts the inbox, 0 when more bytes are needed to tell.
    qsizetype messageLength() const;
    void handle(const QByteArray& message);
    void takeAlgorithmImage(const QByteArray& image);
    // Queues an answer to a message, unless the pedal is told not to answer.
    void queueAnswer(const QByteArray& bytes, int delayMs);
    void enqueue(const QByteArray& bytes, int delayMs);
    double now() const { return m_clock(); }

    Clock m_clock;
    PedalState m_state;
    PedalFaults m_faults;
    QByteArray m_received;
    QList<QByteArray> m_messages;
    QByteArray m_inbox;
    std::deque<Pending> m_outbox;
};

} // namespace gravoc
