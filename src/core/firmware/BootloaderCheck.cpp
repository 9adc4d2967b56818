// The check of the flash after an upgrade: Read Memory, block by block, compared with what was
// written. Part of BootloaderProtocol.

#include "firmware/BootloaderProtocol.h"

#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"
#include "device/Pacer.h"

#include <QList>

#include <algorithm>

namespace gravoc {

AckOutcome BootloaderProtocol::readAckAndData(int count, int boundMs, QByteArray& into,
                                              QString* reply)
{
    const double deadline = m_pacer.nowMs() + boundMs;
    std::uint32_t have = 0;
    const auto wanted = std::uint32_t(count) + 1;
    while (have < wanted) {
        const WaitOutcome waited =
            m_connection.waitForBytes(std::max(0.0, deadline - m_pacer.nowMs()));
        if (waited != WaitOutcome::Received)
            return ackOutcomeOfWait(waited);
        const std::uint32_t n = m_link.ReadFromDevice(m_link.rxQueueCount(), have);
        if (m_connection.readFoundPedalGone())
            return AckOutcome::Disconnected;
        if (n == 0)
            return AckOutcome::QueueFailed;
        have += n;
        const std::uint8_t first = m_link.RxBuffer()[0];
        if (first != Ack) {
            *reply = hexNumber(first, 2);
            m_log.AppendDirect(QStringLiteral("received: ") + *reply);
            return first == Nack ? AckOutcome::Nack : AckOutcome::OtherByte;
        }
    }
    m_log.AppendDirect(QStringLiteral("received: ACK and %1 bytes").arg(have - 1));
    if (have > wanted && outOfTurnGuard) {
        *reply = spacedHex(m_link.RxBuffer() + wanted, std::min<std::uint32_t>(have - wanted, 16));
        return AckOutcome::OutOfTurn;
    }
    into = QByteArray(reinterpret_cast<const char*>(m_link.RxBuffer()) + 1, count);
    return AckOutcome::Ack;
}

// The check is the editor's own step, not part of the paced protocol: in both modes each of its
// frames goes out whole, as soon as the answer to the one before it came, with no pause.
bool BootloaderProtocol::readBlock(std::uint32_t address, int count, QByteArray& block)
{
    bootAddress = address;
    const QString command = QStringLiteral("the read command");
    if (!lineQuiet(command) ||
        !sendWhole(QByteArray(reinterpret_cast<const char*>(ReadMemoryCommand), 2), command))
        return false;
    if (!expectAck(command))
        return false;
    const QString addressWhat = QStringLiteral("the read address");
    if (!lineQuiet(addressWhat) || !sendWhole(addressFrame(address), addressWhat) ||
        !expectAck(addressWhat))
        return false;

    // N - 1 and its complement; the bootloader acknowledges them and sends the N bytes.
    const QString countWhat = QStringLiteral("the read count");
    const auto n = std::uint8_t(count - 1);
    QByteArray countFrame(1, char(n));
    countFrame.append(char(~n));
    if (!lineQuiet(countWhat) || !sendWhole(countFrame, countWhat))
        return false;
    QString reply;
    const AckOutcome got = readAckAndData(count, AckTimeoutMs, block, &reply);
    if (got == AckOutcome::Ack)
        return true;
    fail(countWhat, got, reply, AckTimeoutMs);
    return false;
}

BootloaderProtocol::CheckResult BootloaderProtocol::CheckFlash(int version)
{
    setStep(BootloaderStep::Verify);
    m_log.PrintToConsole(QString());
    m_log.PrintToConsole(QStringLiteral("CHECK FLASH"));
    const QByteArray image = HexTextToBytes(firmwareHex);
    QByteArray marker(VersionMarkerBytes - 1, char(0));
    marker.append(char(version));

    // The image's blocks, then the marker's.
    struct Block {
        std::uint32_t address;
        QByteArray expected;
    };
    QList<Block> blocks;
    for (qsizetype at = 0; at < image.size(); at += ChunkSize)
        blocks.append({FlashStart + std::uint32_t(at), image.mid(at, ChunkSize)});
    blocks.append({VersionMarkerAddress, marker});

    emit checkProgressMaximumChanged(int(blocks.size()));
    int rereads = 0; // over the whole check
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        m_chunk = int(i);
        // An interruption is taken between two blocks, never inside one's frames.
        if (stopRequested && stopRequested()) {
            fail(QStringLiteral("the read command"), AckOutcome::Cancelled);
            return CheckResult::Failed;
        }
        emit checkProgressChanged(int(i));
        QByteArray read;
        while (!readBlock(b.address, int(b.expected.size()), read)) {
            // A part whose flash is read-protected would have refused the erase and the writes
            // before: after writes it acknowledged, a refusal to read is a glitch. The
            // bootloader is brought back in step and asked again, within a bound.
            if (m_failure.outcome != AckOutcome::Nack)
                return CheckResult::Failed;
            if (rereads == CheckRereads) {
                m_log.PrintToConsole(QStringLiteral("The flash could not be read: refused %1 "
                                                    "times")
                                         .arg(rereads + 1));
                return CheckResult::NotReadable;
            }
            ++rereads;
            m_log.PrintToConsole(m_failure.description());
            if (!Resynchronise()) {
                // Still out of step: the check cannot be made. A pedal gone, a driver failure
                // or the editor closing end the check as they end any step.
                if (m_failure.outcome == AckOutcome::TimedOut ||
                    m_failure.outcome == AckOutcome::OtherByte)
                    return CheckResult::NotReadable;
                m_failure.step = BootloaderStep::Verify;
                m_failure.address = b.address;
                return CheckResult::Failed;
            }
            setStep(BootloaderStep::Verify, int(i));
        }
        const auto differs = std::mismatch(read.cbegin(), read.cend(), b.expected.cbegin());
        if (differs.first != read.cend()) {
            const auto offset = std::uint32_t(differs.first - read.cbegin());
            fail(QStringLiteral("the read-back"), AckOutcome::Differs);
            m_failure.address = b.address + offset;
            m_failure.found = std::uint8_t(*differs.first);
            m_failure.expected = std::uint8_t(*differs.second);
            m_log.PrintToConsole(m_failure.description());
            return CheckResult::Differs;
        }
    }
    emit checkProgressChanged(int(blocks.size()));
    m_log.PrintToConsole(QStringLiteral("Flash checked: %1 blocks as written").arg(blocks.size()));
    return CheckResult::Same;
}

} // namespace gravoc
