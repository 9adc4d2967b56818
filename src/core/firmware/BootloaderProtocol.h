#pragma once

#include "device/PedalProtocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace gravoc {

class Connection;
class DebugLog;
class DeviceLink;
class Pacer;

// How the wait for one acknowledgement of the bootloader ended.
enum class AckOutcome {
    Ack,          // 0x79
    Nack,         // 0x1F
    OtherByte,    // any other byte
    TimedOut,     // nothing arrived within the bound
    QueueFailed,  // the driver could not say what was waiting (already shown by the device link)
    WriteFailed,  // a byte of the frame could not be sent (already shown by the device link)
    Cancelled,    // the editor is closing
    Disconnected, // the pedal went away (cable pulled)
    OutOfTurn,    // a byte came while no answer was awaited, or more than the one answer due
    Differs,      // the flash read back differs from what was written (the check of the flash)
};

enum class WaitOutcome;
// A wait for the bootloader's bytes as an acknowledgement's outcome: Received is Ack, the others
// say why nothing came.
AckOutcome ackOutcomeOfWait(WaitOutcome waited);

// The steps of an upgrade, in their order. Resync comes first, and only before a retry. Verify
// reads the flash back (the progress's "Checking" phase) and comes before Go.
enum class BootloaderStep { None, Resync, Erase, Chunk, VersionMarker, Verify, Go };

// Where and how an upgrade stopped.
struct BootloaderFailure {
    BootloaderStep step = BootloaderStep::None;
    QString frame;             // what was answered: "the write command", "the data", ...
    int chunk = -1;            // for BootloaderStep::Chunk, counted from 0 as the console does
    std::uint32_t address = 0; // the frame's flash address, where it has one
    AckOutcome outcome = AckOutcome::Ack;
    QString reply;   // the reply as two hex digits, when a byte came (every byte, for OutOfTurn)
    int boundMs = 0; // the bound that passed, for TimedOut
    // For Differs: what the flash holds at `address` (the first address that differs) and what
    // was written there.
    std::uint8_t found = 0;
    std::uint8_t expected = 0;
    // For OutOfTurn: the bytes were waiting before `frame` was sent (rather than with its answer).
    bool beforeFrame = false;

    // "chunk 12 at address 0x08000C00: the pedal refused the data (NOT ACK)" and the like.
    QString description() const;
};

// The editor's side of the pedal's serial bootloader (the STM32 USART bootloader protocol): the
// framing and pacing of every byte, the acknowledgements, the checksums, the split of a firmware
// image into write blocks, and the operations that the upgrade strings together.
//
// Paced (the default), every byte goes alone: it is put at the start of TxBuffer and written with
// a count of 1, and the pauses go through the Pacer. Fast, each frame goes out whole in one write
// as soon as the acknowledgement of the one before it came, with no pause: the bootloader
// acknowledges every frame, and it is that acknowledgement that paces the line. The check of the
// flash (CheckFlash) is the editor's own step and goes the fast way in both modes. Either way every
// acknowledgement is checked: a NACK, any other byte, a byte out of turn, or a wait past its
// bound ends the operation at once with false, and lastFailure() says where.
class BootloaderProtocol : public QObject {
    Q_OBJECT
public:
    // The synchronisation byte that starts the bootloader's serial protocol (its autobaud).
    // Once synchronised, the bootloader takes 0x7F as a command byte like any other, and waits
    // for its complement.
    static constexpr std::uint8_t Sync = 0x7F;
    static constexpr std::uint8_t Ack = 0x79;
    static constexpr std::uint8_t Nack = PedalProtocol::BootloaderRefusal; // 0x1F
    // Command codes; a command goes as its code and the code's complement.
    static constexpr std::uint8_t GetCode = 0x00;
    static constexpr std::uint8_t GetVersionCode = 0x01;
    static constexpr std::uint8_t GetIdCode = 0x02;
    static constexpr std::uint8_t ReadMemoryCode = 0x11;
    static constexpr std::uint8_t GoCode = 0x21;
    static constexpr std::uint8_t WriteMemoryCode = 0x31;
    static constexpr std::uint8_t EraseCode = 0x43;
    static constexpr std::uint8_t ExtendedEraseCode = 0x44;
    static constexpr std::uint8_t WriteMemoryCommand[2] = {WriteMemoryCode, 0xCE};
    static constexpr std::uint8_t EraseMemoryCommand[2] = {EraseCode, 0xBC};
    static constexpr std::uint8_t GlobalErase[2] = {0xFF, 0x00};
    static constexpr std::uint8_t GoCommand[2] = {GoCode, 0xDE};
    static constexpr std::uint8_t ReadMemoryCommand[2] = {ReadMemoryCode, 0xEE};
    static constexpr std::uint32_t FlashStart = 0x08000000;
    static constexpr std::uint32_t VersionMarkerAddress = 0x0801FC00;
    static constexpr int ChunkSize = 256;
    static constexpr int MaxChunks = 512;
    static constexpr int MaxImageSize = ChunkSize * MaxChunks; // 131,072 bytes
    // The version marker as the flash holds it: seven 00 and the version.
    static constexpr int VersionMarkerBytes = 8;

    // Pacing of the bytes, in milliseconds.
    static constexpr int BytePauseMs = 1;
    static constexpr int FramePauseMs = 20;
    static constexpr int GoPauseMs = 100;
    // The pause between two data bytes of a chunk. One character takes 86.8 us on the wire at
    // 115200 baud (10 bits); 87 us keeps the editor level with the line, never ahead of it.
    // The bytes go on a schedule (each due one pause after the previous one was due), so a late
    // wake-up does not add up over an image.
    static constexpr double DataBytePauseMs = 0.087;
    // The editor looks at the schedule after every DataBurst bytes: each burst goes to the driver
    // at once, and the editor then sleeps until the burst's last byte is due. It is thus never
    // more than a burst (1.4 ms of the line) ahead, far less than the bridge's transmit buffer
    // holds, and it sleeps once a burst instead of once a byte. On the wire the bytes follow each
    // other at the line's own pace either way.
    static constexpr int DataBurst = 16;

    // How long the bootloader may take to answer: a global erase of the whole flash, and every
    // other frame.
    static constexpr int EraseAckTimeoutMs = 35'000;
    static constexpr int AckTimeoutMs = 1'000;

    // Bringing the bootloader back in step after an attempt that ended in the middle of a frame,
    // as the reference host does: an invalid command (0xFF) with its complement (0x00), sent
    // again and again until the bootloader answers NACK. Until then it takes the pairs as the rest
    // of the frame it was receiving; once that frame is over, a pair that reaches it as a command
    // is refused. The pairs go on for at most ResyncBoundMs: enough to fill the longest frame (a
    // block of 258 bytes, 129 pairs of about 42 ms each with their pauses and answer waits). The
    // bound holds for the whole resynchronisation, whatever the bootloader sends meanwhile.
    static constexpr std::uint8_t ResyncCommand[2] = {0xFF, 0x00};
    static constexpr int ResyncBoundMs = 10'000;
    // How long a pair is given for its answer before the next one goes (a later answer is read
    // after the next pair), and how long the line must stay quiet before the editor is sure that
    // no answer is still on its way.
    static constexpr int ResyncAnswerMs = 20;
    static constexpr int ResyncQuietMs = 100;

    // Reaching the bootloader (Synchronise), as the reference host does. First the line must fall
    // quiet: what comes before the synchronisation byte is an answer to another program's frame
    // (one that died with a frame on its way: the longest, a block, takes 23 ms on the wire, and
    // the flash needs its time to write it), and is read and dropped. The line must stay quiet
    // for SyncQuietMs; after SyncDrainBoundMs the synchronisation goes on all the same (Get tells
    // whether what came next was the bootloader's answer).
    static constexpr int SyncQuietMs = 100;
    static constexpr int SyncDrainBoundMs = 3'000;
    // The first synchronisation byte is given as long as a reply to any request; a second one,
    // and every one after a resynchronisation, the bound of any other frame.
    static constexpr int SyncAnswerMs = 2'000;
    // How often the bootloader is synchronised, each time after bringing it back in step, before
    // the editor gives up.
    static constexpr int SyncAttempts = 3;
    // Get's answer: ACK, N, the bootloader's version, N command codes, ACK. A list longer than
    // this is no list of the bootloader's commands.
    static constexpr int MaxGetCommands = 32;
    static constexpr std::uint8_t GetCommand[2] = {GetCode, 0xFF};
    static constexpr const char* SyncFrame = "the synchronisation byte";
    static constexpr const char* GetFrame = "the Get command";

    // The name of the check's phase, as the progress shows it.
    static constexpr const char* CheckingPhase = "Checking";

    // The names of the Go frames, as failures give them.
    static constexpr const char* GoCommandFrame = "the Go command";
    static constexpr const char* GoAddressFrame = "the Go address";

    BootloaderProtocol(DeviceLink& link, Connection& connection, DebugLog& log, Pacer& pacer,
                       QObject* parent = nullptr);
    ~BootloaderProtocol() override;

    // Frames go out whole, without the fixed pauses (see the class comment). Off: paced.
    bool fast = false;
    // A byte that comes while no answer is awaited, or more than the one answer due, stops the
    // operation as OutOfTurn. Only a test turns this off, to show that the check of the flash
    // catches what it would have caught.
    bool outOfTurnGuard = true;

    // The state of the upgrade unit.
    std::uint32_t bootAddress = FlashStart;
    std::uint32_t firmwareSize = 0;
    QString firmwareHex; // two upper-case hex digits per byte
    std::uint16_t chunkCount = 0;
    std::uint16_t lastChunkBytes = 0;
    QStringList chunkTexts;                                     // MaxChunks entries
    std::vector<std::array<std::uint8_t, ChunkSize>> chunkData; // MaxChunks rows

    // Takes the image: firmwareSize and firmwareHex.
    void setImage(const QByteArray& image);

    struct AckReply {
        QString text; // the first byte received as two hex digits; empty when none was read
        AckOutcome outcome = AckOutcome::TimedOut;
        QString bytes; // every byte received, as hex digits separated by spaces
        qint64 count = 0;
    };
    // Waits at most boundMs for one bootloader reply, reads it, logs it and says what it was.
    AckReply ReadAck(int boundMs = AckTimeoutMs);

    static std::uint8_t AddressChecksum(std::uint32_t address);
    // n XOR data bytes 0 to n of the chunk.
    std::uint8_t DataChecksum(int chunk, std::uint8_t n) const;
    // The 5-byte address frame: the address, most significant byte first, and its checksum.
    static QByteArray addressFrame(std::uint32_t address);
    // The 10 bytes that write the version marker: 07, seven 00, the version, 07 XOR version.
    static QByteArray versionMarkerRecord(int version);
    // The byte count of chunk i (the length of its text divided by 2).
    int chunkByteCount(int chunk) const { return int(chunkTexts.value(chunk).size() / 2); }

    void SplitFirmwareImage();
    // Each returns true when every frame was acknowledged.
    bool SendWriteCommand();
    bool EraseFlash();
    bool WriteAllChunks();
    bool WriteVersionMarker(int version);
    bool SendGoCommand();

    // How the check of the flash ended.
    enum class CheckResult {
        Same,    // the flash holds the image and the marker
        Differs, // it does not: lastFailure() names the first address that differs
        // The check could not be made: the bootloader refused to read (NACK) after every one of
        // CheckRereads resynchronisations, or could not be brought back in step; lastFailure()
        // says the last refusal, or how the resynchronisation ended.
        NotReadable,
        Failed, // another failure: lastFailure() says which
    };
    // How often, over a whole check, a read the bootloader refused is tried again, each time after
    // bringing the bootloader back in step (Resynchronise). A part whose flash is read-protected
    // refuses the erase and the writes before it: after acknowledged writes, a refused read is a
    // glitch, and a check that gives up after it would let a flash that differs go unseen.
    static constexpr int CheckRereads = 2;
    // Reads the flash back with Read Memory, in blocks of ChunkSize, from FlashStart over the
    // image (firmwareHex), then the version marker, and compares each block as it comes. Paced or
    // fast, its frames go whole at the acknowledgements' pace: the check is the editor's own step,
    // not one of the designed ones.
    CheckResult CheckFlash(int version);
    // The blocks CheckFlash reads for the image held: its chunks and the marker.
    int checkBlockCount() const { return chunkCount + 1; }
    // Brings the bootloader back in step (see ResyncCommand): sends the pair until the bootloader
    // answers, lets the line fall quiet, then sends the complement byte alone until it is refused
    // with a NACK, which leaves nothing of the editor's waiting in the bootloader (a frame that
    // the pair's first byte completed leaves the second as the start of a command). True when it is
    // in step; false when ResyncBoundMs passed first (or the pedal went away), and lastFailure()
    // says so.
    bool Resynchronise();

    // Reaches the bootloader on a line just opened in upgrade mode: waits for the line to fall
    // quiet (dropping what comes, and saying so in the log), sends the synchronisation byte 0x7F
    // and confirms it with Get. A bootloader waiting for it acknowledges 0x7F; one synchronised
    // before takes it as a command byte: it stays silent, and refuses a second 0x7F that completes
    // the pair (a refusal of the first says the same). Only an answer to Get in its form shows the
    // bootloader in step; anything else (a late answer to another program's frame taken for the
    // acknowledgement, a bootloader inside a frame) brings it back in step (Resynchronise) and
    // synchronises again, at most SyncAttempts times. True when Get's answer came as it should;
    // otherwise lastFailure() says how it ended and syncAnswer() what the first 0x7F got.
    bool Synchronise();
    // The answer to the first synchronisation byte of the last Synchronise: Ack, Nack, OtherByte,
    // TimedOut, or how the wait ended.
    AckOutcome syncAnswer() const { return m_syncAnswer; }

    const BootloaderFailure& lastFailure() const { return m_failure; }
    // Asked before each chunk and each block of the check: true stops the writing (or the check)
    // there, between two frames, as Cancelled (a command-line program that was interrupted).
    // Never asked inside a frame.
    std::function<bool()> stopRequested;
    // Records a stop asked for before `step` began.
    void failBetweenSteps(BootloaderStep step);

signals:
    // WriteAllChunks: the position is the chunk being written, from 0, and reaches chunkCount
    // (the maximum) once the last chunk is acknowledged.
    void progressMaximumChanged(int maximum);
    void progressChanged(int position);
    // CheckFlash: the block count, then the block being read, from 0, up to the count once the
    // last block matched.
    void checkProgressMaximumChanged(int maximum);
    void checkProgressChanged(int position);

private:
    // Sends one byte alone; false (and a failure) when the driver did not take it.
    bool sendByte(std::uint8_t byte, const QString& frame);
    // Sends the bytes, each followed by BytePauseMs; fast, in one write with no pause. With
    // endsFrame the frame is whole once they are sent.
    bool sendPaced(const QByteArray& bytes, const QString& frame, bool endsFrame = true);
    // The frame under way: a byte of it goes out, and it is whole (the pacer is told both, see
    // Pacer::frameUnderWay). A failure, and every wait for an answer, ends it too.
    void frameBegins();
    void frameWhole();
    // Sends the bytes in one write.
    bool sendWhole(const QByteArray& bytes, const QString& frame);
    // The pause before an acknowledgement wait; none when fast.
    void pauseBeforeAck(int ms);
    // Before a frame goes: nothing may be waiting, as no answer is due (OutOfTurn otherwise).
    bool lineQuiet(const QString& frame);
    // Reads one block with Read Memory into `block`; lastFailure() says why it could not.
    bool readBlock(std::uint32_t address, int count, QByteArray& block);
    // Waits for an ACK and the `count` bytes that follow it, within boundMs in all, into `into`
    // (the ACK not included). A first byte other than an ACK ends the wait at once; more bytes
    // than are due are OutOfTurn.
    AckOutcome readAckAndData(int count, int boundMs, QByteArray& into, QString* reply);
    // Sends the data bytes of a chunk on the DataBytePauseMs schedule, in bursts of DataBurst.
    bool sendDataBytes(int chunk, int count);
    // A command (its two bytes) and then bootAddress, each paced, followed by `pauseMs` and
    // acknowledged; the address lines are logged before the address goes out.
    bool commandWithAddress(const std::uint8_t (&command)[2], const QString& commandWhat,
                            const QString& addressWhat, int pauseMs);
    // Reads one acknowledgement of the frame; records the failure when it is not an ACK.
    bool expectAck(const QString& frame, int boundMs = AckTimeoutMs);
    // Reads what the bootloader still sends until the line stays quiet for ResyncQuietMs, then
    // sends the complement byte alone, at most twice, each given ResyncQuietMs for its answer;
    // every wait and pause ends by the resynchronisation's deadline (of the pacer's clock).
    // Returns the outcome of the last wait: Nack when the bootloader is in step.
    AckOutcome settleAfterResync(double deadline);
    // The milliseconds left until the deadline (none once it passed), and a bound or pause cut
    // to them (rounded up to a whole millisecond).
    double msLeft(double deadline) const;
    int boundWithin(int ms, double deadline) const;
    // sendPaced, each pause cut to the deadline.
    bool sendWithin(const QByteArray& bytes, const QString& frame, double deadline);
    // Reads and drops what arrives until the line has been quiet for SyncQuietMs, at most
    // SyncDrainBoundMs; false (and a failure) when the wait ended otherwise (the pedal went away).
    bool dropUntilQuiet();
    // Sends 0x7F, and a second one when the first got no answer; Ack when the bootloader is
    // synchronised (it acknowledged the byte, or refused a command byte it completed).
    AckOutcome syncByte(int boundMs, bool first);
    // Sends Get and reads its answer; Ack when it came in its form, with nothing after it.
    AckOutcome confirmWithGet();
    // Whether an outcome ends the resynchronisation at once (the pedal went away, the editor is
    // closing, the driver failed).
    static bool endsResync(AckOutcome outcome);
    void setStep(BootloaderStep step, int chunk = -1);
    void fail(const QString& frame, AckOutcome outcome, const QString& reply = {}, int boundMs = 0);
    static QString spacedHex(const std::uint8_t* bytes, qint64 count);

    DeviceLink& m_link;
    Connection& m_connection;
    DebugLog& m_log;
    Pacer& m_pacer;
    BootloaderStep m_step = BootloaderStep::None;
    int m_chunk = -1;
    BootloaderFailure m_failure;
    AckOutcome m_syncAnswer = AckOutcome::TimedOut;
    bool m_inFrame = false;
};

QString ackOutcomeName(AckOutcome outcome);

} // namespace gravoc
