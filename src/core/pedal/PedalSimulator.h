#pragma once

#include "pedal/BootloaderSimulator.h"
#include "pedal/ReceivedRecord.h"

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
    // The Range, set on the pedal itself: it has no address, and no message changes it.
    static constexpr std::size_t RangeIndex = 10;
    std::uint32_t range = 0;
    // The four assignable values of the last store command.
    std::array<std::uint32_t, 4> storedValues{};
    int storeCount = 0;
    std::uint8_t midiChannel = 0;
    std::array<std::uint8_t, 2> notesToCut{};
    QByteArray algorithmImage;
    // In its serial bootloader (after a synchronisation byte, or started with the boot pin
    // held) rather than its firmware.
    bool bootloader = false;
};

// Faults a test can inject into the pedal's answers.
struct PedalFaults {
    bool noAnswer = false;  // the pedal takes messages but never answers
    int replyDelayMs = 20;  // time from the end of a request to the first byte of the answer
    int splitAfter = -1;    // deliver the answer in two parts, split after this many bytes...
    int splitGapMs = 400;   // ...the second part this much later
    int splitAnswers = -1;  // how many answers are split so, from now on (-1: every one)
    QByteArray strayBefore; // bytes on the line just before the next device-information answer
    QByteArray garbage;     // answer with these bytes instead of the device-information record
    int recordFields = -1;  // send only this many fields of the device-information record
    // Answers trickle out at 11,520 bytes per second, as at 115200 baud. In the bootloader what
    // the pedal receives takes its wire time too: a frame is answered only once its last byte
    // would have come down the line.
    bool wireSpeed = false;
    QByteArray uploadAnswer = "Upload successful\r\n"; // the answer to an algorithm image
    // A live parameter message to this address is received but not carried out (-1: none).
    int ignoredAddress = -1;
};

// The pedal as a byte stream: bytes from the editor go in, the pedal's answers come out when their
// time has come. It understands the normal-mode messages (and keeps the state they set, so that the
// device-information record reflects what was sent), algorithm images, and the synchronisation
// byte 0x7F, which starts its serial bootloader. From then on every byte goes to the bootloader
// (a BootloaderSimulator with its flash) and the bootloader's answers come out here, until a Go
// starts the firmware in the flash or a power cycle ends the bootloader. The firmware then reports
// the version marker's last byte as its firmware version; a flash without a marker (erased, or
// written by another host) leaves the version the pedal reported before. The flash lasts across
// power cycles. It keeps a record of the bytes it received, bounded so that a pedal left running
// for hours (--simulate) does not grow without end.
//
// An algorithm image opens with its own length in three bytes, most significant first. Below
// 64 KiB its first byte is 0, which no command uses. From 64 KiB on its first byte may also start a
// command (0x01 for 64 to 128 KiB): the pedal then tells the image by how it arrives, as one run of
// bytes that is longer than the command and is not a row of whole commands.
class PedalSimulator {
public:
    // Milliseconds on some steady clock; tests hand in a clock they advance themselves.
    using Clock = std::function<double()>;

    static constexpr double WireBytesPerMs = 11.52; // 115200 baud, 10 bits per byte
    // How much of what it received the pedal keeps by default: the newest bytes, and the newest
    // whole messages.
    static constexpr qsizetype DefaultRecordBytes = 1 << 20;
    static constexpr qsizetype DefaultRecordMessages = 10'000;
    // A record limit that keeps everything.
    static constexpr qsizetype Unbounded = -1;

    explicit PedalSimulator(Clock clock = {});
    // The bootloader answers into this pedal's queue, so the pedal stays where it was made.
    PedalSimulator(const PedalSimulator&) = delete;
    PedalSimulator& operator=(const PedalSimulator&) = delete;

    // Bytes sent by the editor to the pedal, as one run: the bytes of one write arrive together.
    // A reader that takes them from a line some time after they came (a pseudo-terminal served
    // by an event loop) says since when they may have been on their way (onTheWaySinceMs, on
    // this pedal's clock); at wire speed their wire time then counts from there rather than from
    // the moment they were read. By default they were sent just now.
    void receive(const std::uint8_t* data, qsizetype count, double onTheWaySinceMs = -1);
    void receive(const QByteArray& bytes)
    {
        receive(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
    }

    // The bytes received since the start (or the last clearReceived), and the whole normal-mode
    // messages made of them (the synchronisation byte among them); only the newest are kept, up
    // to the record limits. The bootloader's frames are in bootloader().frames().
    const QByteArray& received() const { return m_record.bytes(); }
    const QList<QByteArray>& messages() const { return m_record.messages(); }
    void clearReceived();
    // How much the record keeps: the newest maxBytes bytes and the newest maxMessages messages
    // (Unbounded: all of them). The bootloader's record takes the same limits, its frames
    // counted as messages.
    void setRecordLimits(qsizetype maxBytes, qsizetype maxMessages);

    // The pedal's power is cut and comes back: it starts its normal firmware again (its
    // bootloader when the boot pin is held), and what it was receiving or about to send is gone.
    // What it stores (settings, values, the algorithm, the flash) stays.
    void powerCycle();
    // The boot pin, as a recovery strap sets it. While it is held the pedal starts in its
    // bootloader, waiting for the synchronisation byte: holding it resets the pedal into the
    // bootloader at once, and every power cycle brings it back there. Released, the next power
    // cycle starts the firmware.
    void setBootPinHeld(bool held);
    bool bootPinHeld() const { return m_bootPinHeld; }

    // The serial bootloader, for its faults, its flash and what it received.
    BootloaderSimulator& bootloader() { return m_bootloader; }
    const BootloaderSimulator& bootloader() const { return m_bootloader; }

    // The length of the normal-mode command that starts with this byte, or 0 when none does.
    static qsizetype commandLength(std::uint8_t command);
    // Whether a whole message the pedal took was an algorithm image.
    static bool isAlgorithmImage(const QByteArray& message);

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
    // When the answer byte `index` (0: the oldest not read yet) arrives or arrived, on the
    // pedal's clock; -1 when there is no such byte. Later bytes never arrive before earlier ones.
    double byteDueMs(qsizetype index) const;
    // Answers on their way and not read yet are kept up to this many bytes; a pedal asked faster
    // than its line can carry the answers (or whose answers nobody reads) loses the newest
    // beyond it, as its UART would. (Bytes queued with send() are not counted against it.)
    static constexpr qsizetype MaxQueuedAnswerBytes = 64 * 1024;
    // Answer bytes lost so far because the queue was full.
    qint64 droppedAnswerBytes() const { return m_droppedAnswerBytes; }

    // The pedal's clock, in milliseconds.
    double clockMs() const { return now(); }

    PedalState& state() { return m_state; }
    const PedalState& state() const { return m_state; }
    // A knob turned on the pedal itself (or by its controls, or another program): parameter
    // `index` (in parameter order) holds `value` from now on, and the next record reports it.
    // Nothing goes out on the line: the pedal never tells the editor of its own knobs.
    void turnKnob(int index, std::uint32_t value);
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
    // Whether the inbox, from its start, holds nothing but whole commands (the last may be
    // incomplete).
    bool inboxIsCommands() const;
    void handle(const QByteArray& message);
    void takeAlgorithmImage(const QByteArray& image);
    void enterBootloader();
    // Hands one byte to the bootloader, and starts the firmware when it was the end of a Go.
    void toBootloader(char byte);
    // Takes the inbox to the bootloader, up to its end or to the Go that ends the bootloader.
    void feedBootloader();
    void startFirmware();
    // Queues an answer to a message, unless the pedal is told not to answer.
    void queueAnswer(const QByteArray& bytes, double delayMs);
    void enqueue(const QByteArray& bytes, double delayMs);
    double now() const { return m_clock(); }

    Clock m_clock;
    PedalState m_state;
    PedalFaults m_faults;
    ReceivedRecord m_record{DefaultRecordBytes, DefaultRecordMessages};
    QByteArray m_inbox;
    // The bootloader's erases when it was last entered: one since then has cleared the settings.
    int m_erasesAtEntry = 0;
    // The length of the message at the start of the inbox, once it is known; 0 before.
    qsizetype m_pendingLength = 0;
    std::deque<Pending> m_outbox;
    BootloaderSimulator m_bootloader;
    bool m_bootPinHeld = false;
    // When the last byte received has come down the line, at wire speed, and since when the
    // bytes being taken may have been on their way.
    double m_lineFreeAt = 0;
    double m_onTheWaySince = -1;
    qint64 m_droppedAnswerBytes = 0;
};

} // namespace gravoc
