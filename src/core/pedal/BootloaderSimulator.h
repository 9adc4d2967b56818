#pragma once

#include <QByteArray>
#include <QList>

#include "pedal/ReceivedRecord.h"

#include <cstdint>
#include <deque>
#include <functional>

namespace gravoc {

// Faults a test can inject into the bootloader's answers. Frames are counted from 0 since the
// simulator was made, over every frame that gets an answer (the synchronisation byte, a command
// pair, an address frame, a data block, an erase argument).
struct BootloaderFaults {
    int nackAtFrame = -1;     // answer this frame with NACK and do not carry it out
    int silentFromFrame = -1; // from this frame on, hear nothing: frames are lost unanswered
    int garbageAtFrame = -1;  // carry this frame out, but answer garbageByte instead of ACK
    std::uint8_t garbageByte = 0x55;
    double eraseMs = 30; // time a global erase takes before its ACK
    // Time a Write Memory block takes to program before its ACK (beyond replyDelayMs), as the
    // chip's flash takes a few milliseconds per block.
    double writeMs = 0;
    double replyDelayMs = 0;    // time before any other answer
    bool extendedErase = false; // Get lists Extended Erase (0x44) instead of Erase (0x43)
    // Write Memory: the byte at this flash address is stored with its lowest bit flipped, and
    // its block acknowledged all the same (-1: none), as a flash cell that did not take its
    // charge.
    qint64 flipWriteAddress = -1;
    // Read Memory: the byte at this flash address comes back with its lowest bit flipped
    // (-1: none); the first refusedReads commands are refused with a NACK (EveryRead: all of
    // them), after which the bootloader waits for a command again; or the command is never
    // answered.
    qint64 flipReadAddress = -1;
    int refusedReads = 0;
    bool silentRead = false;
    // A bootloader gone wrong: from trickleFromMs of its clock on it sends trickleByte every
    // trickleEveryMs (0: never), into its own queue, whatever it hears.
    double trickleEveryMs = 0;
    double trickleFromMs = 0;
    std::uint8_t trickleByte = 0x1F;

    static constexpr int EveryRead = -1;
    // One extra ACK, strayAckDelayMs after the answer to this frame (-1: none).
    int strayAckAfterFrame = -1;
    double strayAckDelayMs = 30;
};

// The pedal's serial bootloader as a byte stream, as the STM32 USART bootloader speaks it: a
// 128 KiB flash at 0x08000000 that starts erased (0xFF); synchronisation 0x7F; Get, Get Version,
// Get ID, Read Memory, Go, Write Memory, Erase (global or by pages) and Extended Erase. As strict
// as the chip: after synchronisation a 0x7F is a command byte that waits for its complement, a
// command is answered only once both its bytes are in, and a frame cut short waits for its rest.
// Write Memory checks its checksum, its range and that the flash it writes is erased. After Go the
// firmware runs, and the last byte of the version marker at 0x0801FC07 is its version.
class BootloaderSimulator {
public:
    using Clock = std::function<double()>;
    // Where answers go, with the delay before they leave; by default into the simulator's own
    // queue (available/take).
    using AnswerSink = std::function<void(const QByteArray& bytes, double delayMs)>;

    static constexpr std::uint32_t FlashStart = 0x08000000;
    static constexpr int FlashSize = 128 * 1024;
    static constexpr int PageSize = 1024;
    static constexpr std::uint32_t VersionMarkerAddress = 0x0801FC00;
    static constexpr std::uint8_t BootloaderVersion = 0x22;
    static constexpr std::uint16_t ProductId = 0x0410; // 128 KiB flash in 1 KiB pages
    // How much of what it received the bootloader keeps by default: the newest bytes, and the
    // newest frames (and data blocks written). A bootloader left running for hours does not grow
    // without end.
    static constexpr qsizetype DefaultRecordBytes = 1 << 20;
    static constexpr qsizetype DefaultRecordFrames = 10'000;
    // A record limit that keeps everything.
    static constexpr qsizetype Unbounded = -1;

    explicit BootloaderSimulator(Clock clock = {});

    // Bytes from the host.
    void receive(const QByteArray& bytes);
    void receive(const std::uint8_t* data, qsizetype count)
    {
        receive(QByteArray(reinterpret_cast<const char*>(data), count));
    }

    // Answers whose time has come and that the host has not read yet.
    qsizetype available() const;
    QByteArray take(qsizetype maxCount);
    void discardOutput() { take(available()); }
    double msUntilNextByte() const;
    void setAnswerSink(AnswerSink sink) { m_sink = std::move(sink); }

    BootloaderFaults& faults() { return m_faults; }

    // The chip is reset (power-on, or a reset into the bootloader): it waits for the
    // synchronisation byte again, and what it was receiving or about to send is gone. The flash,
    // the faults, the record and the frame count stay; frames are counted on from where they were.
    void restart();
    // Forgets the bytes and frames received so far; the frame count goes on.
    void clearRecord();
    // How much the record keeps: the newest maxBytes bytes, and the newest maxFrames frames and
    // data blocks written, the frames also up to maxBytes (Unbounded: all of them).
    void setRecordLimits(qsizetype maxBytes, qsizetype maxFrames);

    const QByteArray& flash() const { return m_flash; }
    // Flash bytes from an address, as Read Memory returns them.
    QByteArray flashAt(std::uint32_t address, int count) const;
    // Firmware the test places in the flash directly.
    void program(std::uint32_t address, const QByteArray& bytes);

    // The bytes received and the complete frames, the newest up to the record limits;
    // frameCount() counts every frame.
    const QByteArray& received() const { return m_record.bytes(); }
    const QList<QByteArray>& frames() const { return m_record.messages(); }
    int frameCount() const { return m_frameCount; }
    // Data blocks written (address and length), in order; the newest up to the record limits.
    struct Write {
        std::uint32_t address;
        int length;
    };
    const QList<Write>& writes() const { return m_writes; }
    int eraseCount() const { return m_eraseCount; }
    int goCount() const { return m_goCount; }

    bool synchronised() const { return m_state != State::WaitSync; }
    // Go was acknowledged: the firmware runs from goAddress().
    bool running() const { return m_state == State::Running; }
    std::uint32_t goAddress() const { return m_goAddress; }
    // The version marker's last byte.
    std::uint8_t firmwareVersion() const;

private:
    enum class State {
        WaitSync,
        Command,
        ReadAddress,
        ReadCount,
        GoAddress,
        WriteAddress,
        WriteData,
        EraseArgument,
        ExtendedEraseArgument,
        Running,
    };

    qsizetype frameLength() const;
    void handleFrame(const QByteArray& frame);
    // Adds to the record and drops its oldest entries beyond the limits.
    void recordWrite(const Write& write);
    void handleCommand(std::uint8_t command);
    void handleWriteData(const QByteArray& frame);
    void handleErase(const QByteArray& frame, bool extended);
    // Answers a frame: ACK (plus payload) when ok, NACK otherwise, with the faults applied.
    void answer(bool ok, const QByteArray& payload = {}, double delayMs = -1);
    void enqueue(const QByteArray& bytes, double delayMs);
    // Puts the trickled bytes whose time has come in the queue.
    void pourTrickle() const;
    bool inFlash(std::uint32_t address, qsizetype length) const;
    static std::uint32_t addressOf(const QByteArray& frame);
    double now() const { return m_clock(); }

    struct Pending {
        char byte;
        double readyAt;
    };

    Clock m_clock;
    AnswerSink m_sink;
    BootloaderFaults m_faults;
    State m_state = State::WaitSync;
    QByteArray m_flash;
    QByteArray m_inbox;
    QList<Write> m_writes;
    ReceivedRecord m_record{DefaultRecordBytes, DefaultRecordFrames};
    // Mutable: the bytes a trickle sends join it when the host looks.
    mutable std::deque<Pending> m_outbox;
    mutable double m_trickleNextMs = -1;
    int m_readsRefused = 0;
    int m_frameCount = 0;
    int m_eraseCount = 0;
    int m_goCount = 0;
    std::uint32_t m_address = 0; // of the Write Memory or Read Memory under way
    std::uint32_t m_goAddress = 0;
};

} // namespace gravoc
