/*
 * Drives the host side of the pedal's serial bootloader. It builds command, address and data
 * frames with their XOR checksums, sends them byte by byte through the Pacer or whole, and after
 * each frame reads one acknowledgement through Connection and DeviceLink. Each operation chains
 * lineQuiet, a send, pauseBeforeAck and expectAck; the first step that does not end in a lone ACK
 * records a BootloaderFailure through fail and returns false, so later frames never go. setImage
 * must come before SplitFirmwareImage, which fills the rows WriteAllChunks sends. bootAddress,
 * m_step and m_chunk are shared state set before each frame so a failure can say where it stopped.
 */
#include "firmware/BootloaderProtocol.h"

#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"
#include "device/Pacer.h"

#include <algorithm>

namespace gravoc {

namespace {

// Formats an address as 0x and eight hex digits, as the failure messages print it.
QString addressText(std::uint32_t address)
{
    return QStringLiteral("0x") + hexNumber(address, 8);
}

// Whole seconds rounded down, never below 1: 35000 ms gives "35 seconds", and 500 or 1000 ms both
// give "1 second".
QString secondsText(int ms)
{
    const int seconds = std::max(1, ms / 1000);
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

} // namespace

// Short names of the outcomes; a value outside the enum falls through the switch to an empty
// string.
QString ackOutcomeName(AckOutcome outcome)
{
    switch (outcome) {
    case AckOutcome::Ack:
        return QStringLiteral("ACK");
    case AckOutcome::Nack:
        return QStringLiteral("NACK");
    case AckOutcome::OtherByte:
        return QStringLiteral("other byte");
    case AckOutcome::TimedOut:
        return QStringLiteral("no answer");
    case AckOutcome::QueueFailed:
        return QStringLiteral("queue query failed");
    case AckOutcome::WriteFailed:
        return QStringLiteral("write failed");
    case AckOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case AckOutcome::Disconnected:
        return QStringLiteral("disconnected");
    case AckOutcome::OutOfTurn:
        return QStringLiteral("out of turn");
    case AckOutcome::Differs:
        return QStringLiteral("differs");
    }
    return {};
}

// Builds the message in two halves, where the upgrade stopped and what went wrong, joined by a
// colon. Step Chunk, chunk 12, address 0x08000C00, frame "the data" and Nack give "chunk 12 at
// address 0x08000C00: the pedal refused the data (NOT ACK)".
QString BootloaderFailure::description() const
{
    QString where;
    switch (step) {
    case BootloaderStep::Erase:
        where = QStringLiteral("the erase");
        break;
    case BootloaderStep::Chunk:
        where = QStringLiteral("chunk %1 at address %2").arg(chunk).arg(addressText(address));
        break;
    case BootloaderStep::VersionMarker:
        where = QStringLiteral("the version marker at address %1").arg(addressText(address));
        break;
    // For Differs the second half already gives the address, so it is left out here rather than
    // said twice.
    case BootloaderStep::Verify:
        where = outcome == AckOutcome::Differs
                    ? QStringLiteral("the check of the flash")
                    : QStringLiteral("the check of the flash, reading at address %1")
                          .arg(addressText(address));
        break;
    case BootloaderStep::Go:
        where = QStringLiteral("the Go command");
        break;
    case BootloaderStep::Resync:
        where = QStringLiteral("the resynchronisation");
        break;
    case BootloaderStep::None:
        where = QStringLiteral("the bootloader");
        break;
    }

    QString what;
    switch (outcome) {
    case AckOutcome::Ack:
        what = QStringLiteral("%1 was acknowledged").arg(frame);
        break;
    case AckOutcome::Nack:
        what = QStringLiteral("the pedal refused %1 (NOT ACK)").arg(frame);
        break;
    case AckOutcome::OtherByte:
        what = QStringLiteral("the pedal answered %1 with %2 instead of an acknowledgement")
                   .arg(frame, reply);
        break;
    // A resynchronisation has no single frame with its own bound; it ran out the whole
    // ResyncBoundMs, so that bound is quoted instead of boundMs.
    case AckOutcome::TimedOut:
        what = step == BootloaderStep::Resync
                   ? QStringLiteral("the bootloader refused none of the invalid commands sent "
                                    "to it for %1 seconds")
                         .arg(BootloaderProtocol::ResyncBoundMs / 1000)
                   : QStringLiteral("no answer to %1 within %2").arg(frame, secondsText(boundMs));
        break;
    case AckOutcome::QueueFailed:
        what = QStringLiteral("the answer to %1 could not be read from the device").arg(frame);
        break;
    case AckOutcome::WriteFailed:
        what = QStringLiteral("%1 could not be sent").arg(frame);
        break;
    case AckOutcome::Cancelled:
        what = QStringLiteral("the editor is closing");
        break;
    case AckOutcome::Disconnected:
        what = QStringLiteral("the pedal was disconnected");
        break;
    // beforeFrame tells apart the two places stray bytes are caught: lineQuiet, before the frame
    // went, and expectAck, along with its answer.
    case AckOutcome::OutOfTurn:
        what = beforeFrame ? QStringLiteral("the pedal answered out of turn (%1 came before %2 "
                                            "was sent, when no answer was due)")
                                 .arg(reply, frame)
                           : QStringLiteral("the pedal answered out of turn (%1 came where one "
                                            "answer to %2 was due)")
                                 .arg(reply, frame);
        break;
    case AckOutcome::Differs:
        what = QStringLiteral("the flash at address %1 holds %2 where %3 was written")
                   .arg(addressText(address), hexNumber(found, 2), hexNumber(expected, 2));
        break;
    }
    return where + QStringLiteral(": ") + what;
}

// Every one of the MaxChunks rows and texts exists from the start, so SplitFirmwareImage can
// assign by index without growing the containers.
BootloaderProtocol::BootloaderProtocol(DeviceLink& link, Connection& connection, DebugLog& log,
                                       Pacer& pacer, QObject* parent)
    : QObject(parent), chunkData(MaxChunks), m_link(link), m_connection(connection), m_log(log),
      m_pacer(pacer)
{
    for (int i = 0; i < MaxChunks; ++i)
        chunkTexts.append(QString());
}

// Closes any frame still open, so the pacer is not left told that one is under way.
BootloaderProtocol::~BootloaderProtocol()
{
    frameWhole();
}

// Only stores the size and the hex text; SplitFirmwareImage must run after it before anything is
// written. An image of 1000 bytes gives firmwareSize 1000 and 2000 hex digits.
void BootloaderProtocol::setImage(const QByteArray& image)
{
    firmwareSize = std::uint32_t(image.size());
    firmwareHex = bytesToHexText(image);
}

// XOR of the four address bytes, the cast keeping the low eight bits: 0x0801FC00 gives 08^01^FC^00
// = 0xF5, and FlashStart gives 0x08.
std::uint8_t BootloaderProtocol::AddressChecksum(std::uint32_t address)
{
    return std::uint8_t((address >> 24) ^ (address >> 16) ^ (address >> 8) ^ address);
}

// n is the byte count minus one, so the loop covers bytes 0 to n, n+1 bytes in all; for a full
// chunk n is 255 and all 256 bytes are XORed into n.
std::uint8_t BootloaderProtocol::DataChecksum(int chunk, std::uint8_t n) const
{
    std::uint8_t c = n;
    for (int k = 0; k <= n; ++k)
        c ^= chunkData[std::size_t(chunk)][std::size_t(k)];
    return c;
}

// Most significant byte first, each char cast keeping the low byte of the shifted value:
// FlashStart goes out as 08 00 00 00 08.
QByteArray BootloaderProtocol::addressFrame(std::uint32_t address)
{
    QByteArray frame;
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.append(char(address >> shift));
    frame.append(char(AddressChecksum(address)));
    return frame;
}

// Laid out as a write frame: count minus one (7, for eight data bytes), seven zeros, the version,
// then the checksum as DataChecksum forms it, where the zeros drop out; version 3 gives 07 00 00
// 00 00 00 00 00 03 04.
QByteArray BootloaderProtocol::versionMarkerRecord(int version)
{
    QByteArray record(1, char(0x07));
    record.append(7, char(0x00));
    record.append(char(version));
    record.append(char(0x07 ^ std::uint8_t(version)));
    return record;
}

void BootloaderProtocol::setStep(BootloaderStep step, int chunk)
{
    m_step = step;
    m_chunk = chunk;
}

// Records a stop seen before a step starts: only the step, the current bootAddress and Cancelled,
// with no frame, reply or chunk.
void BootloaderProtocol::failBetweenSteps(BootloaderStep step)
{
    setStep(step);
    m_failure = {};
    m_failure.step = step;
    m_failure.address = bootAddress;
    m_failure.outcome = AckOutcome::Cancelled;
}

// Builds the record from m_step, m_chunk and bootAddress as they stand, so each operation sets
// them before its frames go out.
void BootloaderProtocol::fail(const QString& frame, AckOutcome outcome, const QString& reply,
                              int boundMs)
{
    // A write or a queue query that failed because the cable was pulled says so.
    if (outcome != AckOutcome::Cancelled && m_connection.pedalLost())
        outcome = AckOutcome::Disconnected;
    // Nothing more of the frame goes out.
    frameWhole();
    // The whole record is reset first, so fields of an older failure such as found, expected or
    // beforeFrame cannot carry into this one.
    m_failure = {};
    m_failure.step = m_step;
    m_failure.frame = frame;
    m_failure.chunk = m_chunk;
    m_failure.address = bootAddress;
    m_failure.outcome = outcome;
    m_failure.reply = reply;
    m_failure.boundMs = boundMs;
}

QString BootloaderProtocol::spacedHex(const std::uint8_t* bytes, qint64 count)
{
    QStringList parts;
    for (qint64 i = 0; i < count; ++i)
        parts.append(hexNumber(bytes[i], 2));
    return parts.join(QLatin1Char(' '));
}

// Called before each frame; with the guard off it checks nothing.
bool BootloaderProtocol::lineQuiet(const QString& frame)
{
    if (!outOfTurnGuard)
        return true;
    // A nonzero return from GetRxQueueCount is taken as a failed query and reported as
    // QueueFailed, not as stray bytes.
    if (m_link.GetRxQueueCount() != 0) {
        fail(frame, AckOutcome::QueueFailed);
        return false;
    }
    if (m_link.rxQueueCount() == 0)
        return true;
    // What came unasked is read, so that the log and the message can say what it was.
    const std::uint32_t n = m_link.ReadFromDevice(m_link.rxQueueCount());
    // At most the first 16 bytes are shown, however many were read.
    const QString bytes = spacedHex(m_link.RxBuffer(), std::min<std::uint32_t>(n, 16));
    m_log.AppendDirect(QStringLiteral("received out of turn: ") + bytes);
    fail(frame, AckOutcome::OutOfTurn, bytes);
    // Set after fail, because fail clears the record.
    m_failure.beforeFrame = true;
    return false;
}

// The byte always goes at TxBuffer[0] as a one-byte write; a short write records WriteFailed for
// the frame, which also ends it.
bool BootloaderProtocol::sendByte(std::uint8_t byte, const QString& frame)
{
    frameBegins();
    m_link.TxBuffer()[0] = byte;
    if (m_link.WriteToDevice(1) == 1)
        return true;
    fail(frame, AckOutcome::WriteFailed);
    return false;
}

// Succeeds only when the driver reports every byte written; a partial write counts as WriteFailed.
bool BootloaderProtocol::sendWhole(const QByteArray& bytes, const QString& frame)
{
    frameBegins();
    std::copy(bytes.cbegin(), bytes.cend(), reinterpret_cast<char*>(m_link.TxBuffer()));
    if (m_link.WriteToDevice(std::uint32_t(bytes.size())) == std::uint32_t(bytes.size()))
        return true;
    fail(frame, AckOutcome::WriteFailed);
    return false;
}

void BootloaderProtocol::pauseBeforeAck(int ms)
{
    if (!fast)
        m_pacer.pause(ms);
}

// Paced, each byte, the last included, is followed by BytePauseMs, so a two-byte command takes
// about 2 ms before pauseBeforeAck. endsFrame false leaves the frame open for the bytes after it,
// as with the byte count ahead of the data.
bool BootloaderProtocol::sendPaced(const QByteArray& bytes, const QString& frame, bool endsFrame)
{
    if (fast) {
        if (!sendWhole(bytes, frame))
            return false;
    } else {
        for (const char b : bytes) {
            if (!sendByte(std::uint8_t(b), frame))
                return false;
            // The pause after the frame's last byte lets the line carry it.
            m_pacer.pause(BytePauseMs);
        }
    }
    if (endsFrame)
        frameWhole();
    return true;
}

bool BootloaderProtocol::sendDataBytes(int chunk, int count)
{
    const auto& row = chunkData[std::size_t(chunk)];
    double due = m_pacer.nowMs();
    for (int k = 0; k < count; ++k) {
        if (!sendByte(row[std::size_t(k)], QStringLiteral("the data")))
            return false;
        due += DataBytePauseMs;
        if ((k + 1) % DataBurst == 0 || k + 1 == count)
            m_pacer.pauseUntil(due);
    }
    return true;
}

BootloaderProtocol::AckReply BootloaderProtocol::ReadAck(int boundMs)
{
    frameWhole();
    AckReply reply;
    // Timeout, cancellation, disconnection and a failed queue query end the reply here with no
    // byte read and an empty text.
    const WaitOutcome waited = m_connection.waitForFirstByte(boundMs);
    if (waited == WaitOutcome::TimedOut || waited == WaitOutcome::Cancelled) {
        reply.outcome =
            waited == WaitOutcome::TimedOut ? AckOutcome::TimedOut : AckOutcome::Cancelled;
        return reply;
    }
    if (waited == WaitOutcome::Disconnected) {
        reply.outcome = AckOutcome::Disconnected;
        return reply;
    }
    if (waited == WaitOutcome::QueueFailed) {
        m_log.AppendDirect(QStringLiteral("received: "));
        reply.outcome = AckOutcome::QueueFailed;
        return reply;
    }

    // Only the first byte of the first read is the answer; whatever follows it is read and
    // dropped with the receive queue.
    qint64 total = 0;
    // The callback runs per read; only the first sets text, from the first byte of RxBuffer, while
    // total adds up every read's count.
    m_connection.readUntilQuiet(0, [&](std::uint32_t, std::uint32_t n) {
        if (total == 0)
            reply.text = bytesToHexText(m_link.RxBuffer(), 1);
        total += n;
    });
    // A pedal lost during the reads overrides whatever byte came.
    if (m_connection.readFoundPedalGone()) {
        reply.outcome = AckOutcome::Disconnected;
        return reply;
    }
    reply.count = total;
    reply.bytes = spacedHex(m_link.RxBuffer(), std::min<qint64>(total, 16));
    m_log.PrintToConsole(QStringLiteral("num of bytes received: %1").arg(total));
    // Anything still queued is dropped, so a late byte is not taken as the answer to the next
    // frame.
    m_link.PurgeRx();

    m_log.AppendDirect(QStringLiteral("received: ") + reply.text);
    // The two-digit hex text of the first byte is compared with that of Ack and Nack.
    if (reply.text == hexNumber(Ack, 2)) {
        m_log.AppendDirect(QStringLiteral("ACK"));
        reply.outcome = AckOutcome::Ack;
    } else if (reply.text == hexNumber(Nack, 2)) {
        m_log.AppendDirect(QStringLiteral("NOT ACK"));
        reply.outcome = AckOutcome::Nack;
    } else {
        // Bytes were waiting but none could be read: the device link has shown why.
        reply.outcome = reply.text.isEmpty() ? AckOutcome::QueueFailed : AckOutcome::OtherByte;
    }
    return reply;
}

// The extra-byte check comes before the outcome, so an ACK followed by any other byte still fails,
// as OutOfTurn carrying every byte shown.
bool BootloaderProtocol::expectAck(const QString& frame, int boundMs)
{
    const AckReply reply = ReadAck(boundMs);
    // One answer is due: a second byte with it came out of turn, and either of the two may be
    // the answer (a stray ACK in front of a refusal).
    if (outOfTurnGuard && reply.count > 1) {
        fail(frame, AckOutcome::OutOfTurn, reply.bytes);
        return false;
    }
    if (reply.outcome == AckOutcome::Ack)
        return true;
    // Any other outcome is recorded with the first byte's text and the bound that applied.
    fail(frame, reply.outcome, reply.text, boundMs);
    return false;
}

// Splits into 256-byte rows: 1000 bytes give 3 full chunks and lastChunkBytes 232, so chunkCount
// becomes 4 and chunk 3 takes the hex text from digit 1536 to the end, 464 digits. An exact
// multiple such as 512 bytes gives 2 full chunks and no partial one; an empty image gives none.
void BootloaderProtocol::SplitFirmwareImage()
{
    chunkCount = std::uint16_t(firmwareSize >> 8);
    lastChunkBytes = std::uint16_t(firmwareSize & 0xFF);
    m_log.PrintToConsole(QStringLiteral("num of chunks: %1").arg(chunkCount));
    m_log.PrintToConsole(QStringLiteral("num of bytes last chunk: %1").arg(lastChunkBytes));
    if (lastChunkBytes > 0)
        ++chunkCount;
    // The store holds MaxChunks chunks; the upgrade refuses larger images before this.
    const int chunks = std::min<int>(chunkCount, MaxChunks);

    for (int i = 0; i < chunks; ++i) {
        const bool partial = lastChunkBytes > 0 && i == chunkCount - 1;
        // Offsets are in hex digits, two per byte, so chunk i starts at i × 512 digits.
        chunkTexts[i] = partial ? firmwareHex.mid(qsizetype(i) * 512)
                                : firmwareHex.mid(qsizetype(i) * 512, 512);
        auto& row = chunkData[std::size_t(i)];
        // Only as many bytes as the chunk's text holds are decoded into the row.
        hexTextToBuffer(chunkTexts[i], row.data(), int(chunkTexts[i].size() / 2));
        if (partial)
            m_log.PrintToConsole(QStringLiteral("num of bytes last chunk: %1").arg(lastChunkBytes));

        m_log.AppendDirect(QStringLiteral("chunk from string %1: ").arg(i));
        m_log.AppendDirect(chunkTexts[i]);
        m_log.PrintToConsole(QStringLiteral("chunk %1 size: %2").arg(i).arg(chunkByteCount(i)));
        m_log.AppendDirect(QString());
        m_log.AppendDirect(QString());
    }
}

// Write Memory: the command pair, then bootAddress, each acknowledged within AckTimeoutMs, after
// FramePauseMs when paced.
bool BootloaderProtocol::SendWriteCommand()
{
    m_log.PrintToConsole(QStringLiteral("SEND WRITE COMMAND"));
    return commandWithAddress(WriteMemoryCommand, QStringLiteral("the write command"),
                              QStringLiteral("the address"), FramePauseMs);
}

// Each frame first needs a quiet line; the address frame is built from bootAddress, so the caller
// sets it beforehand.
bool BootloaderProtocol::commandWithAddress(const std::uint8_t (&command)[2],
                                            const QString& commandWhat, const QString& addressWhat,
                                            int pauseMs)
{
    if (!lineQuiet(commandWhat) ||
        !sendPaced(QByteArray(reinterpret_cast<const char*>(command), 2), commandWhat))
        return false;
    pauseBeforeAck(pauseMs);
    if (!expectAck(commandWhat))
        return false;

    m_log.PrintToConsole(QStringLiteral("SEND ADDRESS + CHECKSUM"));
    m_log.PrintToConsole(QStringLiteral("Address: ") + hexNumber(bootAddress, 8));
    m_log.PrintToConsole(QStringLiteral("address checksum: ") +
                         hexNumber(AddressChecksum(bootAddress), 2));
    if (!lineQuiet(addressWhat) || !sendPaced(addressFrame(bootAddress), addressWhat))
        return false;
    pauseBeforeAck(pauseMs);
    return expectAck(addressWhat);
}

bool BootloaderProtocol::EraseFlash()
{
    // Erase: the erase command pair, then the global-erase pair, each acknowledged in turn.
    setStep(BootloaderStep::Erase);
    m_log.AppendDirect(QStringLiteral("Start Erase Command"));

    // Paced, each byte of the two frames comes after its pause.
    const auto sendFrame = [this](const std::uint8_t(&bytes)[2], const QString& frame) {
        if (!lineQuiet(frame))
            return false;
        if (fast)
            return sendPaced(QByteArray(reinterpret_cast<const char*>(bytes), 2), frame);
        for (const std::uint8_t b : bytes) {
            m_pacer.pause(BytePauseMs);
            if (!sendByte(b, frame))
                return false;
        }
        frameWhole();
        return true;
    };
    const QString command = QStringLiteral("the erase command");
    if (!sendFrame(EraseMemoryCommand, command))
        return false;
    pauseBeforeAck(FramePauseMs);
    if (!expectAck(command))
        return false;

    const QString globalErase = QStringLiteral("the global erase");
    if (!sendFrame(GlobalErase, globalErase))
        return false;
    pauseBeforeAck(FramePauseMs);
    // Only the global erase gets EraseAckTimeoutMs, 35 s, as its answer comes once the whole flash
    // is erased.
    return expectAck(globalErase, EraseAckTimeoutMs);
}

// Chunk i goes to FlashStart + 256 × i, since bootAddress grows by each chunk's byte count and
// only the last chunk can be short: chunk 1 goes to 0x08000100.
bool BootloaderProtocol::WriteAllChunks()
{
    m_log.AppendDirect(QStringLiteral("Start Write Command"));
    m_log.AppendDirect(QString());
    bootAddress = FlashStart;
    emit progressMaximumChanged(chunkCount);

    for (int i = 0; i < std::min<int>(chunkCount, MaxChunks); ++i) {
        setStep(BootloaderStep::Chunk, i);
        // Checked between chunks only, never inside a frame; a stop is recorded as Cancelled
        // against the write command of chunk i.
        if (stopRequested && stopRequested()) {
            fail(QStringLiteral("the write command"), AckOutcome::Cancelled);
            return false;
        }
        emit progressChanged(i);
        if (!SendWriteCommand())
            return false;

        m_log.PrintToConsole(QStringLiteral("SEND N BYTE + DATA + CHECKSUM"));
        // A full chunk gives n = 255, sent as the frame's count byte.
        const auto n = std::uint8_t(chunkByteCount(i) - 1);
        m_log.PrintToConsole(QStringLiteral("N_byte: ") + hexNumber(n, 2));
        const std::uint8_t c = DataChecksum(i, n);
        if (!lineQuiet(QStringLiteral("the byte count")))
            return false;
        if (fast) {
            // The byte count, the data and the checksum as one write.
            QByteArray frame(1, char(n));
            frame.append(reinterpret_cast<const char*>(chunkData[std::size_t(i)].data()),
                         int(n) + 1);
            frame.append(char(c));
            m_log.PrintToConsole(QStringLiteral("chunk size: %1").arg(int(n) + 1));
            m_log.PrintToConsole(QStringLiteral("data checksum: ") + hexNumber(c, 2));
            if (!sendPaced(frame, QStringLiteral("the data")) ||
                !expectAck(QStringLiteral("the data")))
                return false;
            // bootAddress advances only after the data was acknowledged, so a failure names the
            // failing chunk's own address.
            bootAddress += std::uint32_t(n) + 1;
            m_log.PrintToConsole(QString());
            continue;
        }
        // The byte count, the data and the checksum are one frame.
        if (!sendPaced(QByteArray(1, char(n)), QStringLiteral("the byte count"), false))
            return false;
        m_log.PrintToConsole(QStringLiteral("chunk size: %1").arg(int(n) + 1));
        // The frame stays open from the count byte through the data until the checksum byte closes
        // it.
        if (!sendDataBytes(i, int(n) + 1))
            return false;
        m_log.PrintToConsole(QStringLiteral("data checksum: ") + hexNumber(c, 2));
        if (!sendPaced(QByteArray(1, char(c)), QStringLiteral("the data checksum")) ||
            !expectAck(QStringLiteral("the data")))
            return false;

        bootAddress += std::uint32_t(n) + 1;
        m_log.PrintToConsole(QString());
    }
    // Every chunk is written: the bar is full.
    emit progressChanged(chunkCount);
    return true;
}

// The marker goes to VersionMarkerAddress with its own Write Memory command and the 10-byte
// record, acknowledged once.
bool BootloaderProtocol::WriteVersionMarker(int version)
{
    setStep(BootloaderStep::VersionMarker);
    // bootAddress stays here afterwards, so a failure reports the marker's address.
    bootAddress = VersionMarkerAddress;
    if (!SendWriteCommand())
        return false;
    const QString record = QStringLiteral("the version-marker record");
    if (!lineQuiet(record) || !sendPaced(versionMarkerRecord(version), record))
        return false;
    pauseBeforeAck(FramePauseMs);
    return expectAck(record);
}

// Go: the pair and FlashStart as the start address, each followed by GoPauseMs (100 ms) instead of
// FramePauseMs when paced.
bool BootloaderProtocol::SendGoCommand()
{
    setStep(BootloaderStep::Go);
    m_log.PrintToConsole(QString());
    m_log.PrintToConsole(QStringLiteral("SEND GO COMMAND"));
    bootAddress = FlashStart;
    return commandWithAddress(GoCommand, QString::fromLatin1(GoCommandFrame),
                              QString::fromLatin1(GoAddressFrame), GoPauseMs);
}

} // namespace gravoc
