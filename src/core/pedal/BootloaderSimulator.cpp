/*
 * Emulates the pedal's serial bootloader. receive cuts incoming bytes into frames whose length
 * depends on the current State, and handleFrame advances that state machine, answering with ACK or
 * NACK plus any payload. Answers go either to a sink callback or to m_outbox, a queue of bytes
 * each stamped with the clock time it becomes readable; available, take and msUntilNextByte read
 * from that queue. The flash starts erased at 0xFF; erase commands reset pages to 0xFF, and writes
 * land only on erased bytes. The m_faults settings add refusals, silence, flipped bits, garbage
 * and trickled bytes, chosen by frame index or time.
 */
#include "pedal/BootloaderSimulator.h"

#include "firmware/BootloaderProtocol.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace gravoc {

namespace {

using Protocol = BootloaderProtocol;
constexpr std::uint8_t Sync = Protocol::Sync;
constexpr std::uint8_t CmdGet = Protocol::GetCode;
constexpr std::uint8_t CmdGetVersion = Protocol::GetVersionCode;
constexpr std::uint8_t CmdGetId = Protocol::GetIdCode;
constexpr std::uint8_t CmdReadMemory = Protocol::ReadMemoryCode;
constexpr std::uint8_t CmdGo = Protocol::GoCode;
constexpr std::uint8_t CmdWriteMemory = Protocol::WriteMemoryCode;
constexpr std::uint8_t CmdErase = Protocol::EraseCode;
constexpr std::uint8_t CmdExtendedErase = Protocol::ExtendedEraseCode;

// A frame that includes its checksum byte XORs to 0; for example, four address bytes plus their
// checksum give 0.
std::uint8_t xorOf(const QByteArray& bytes, qsizetype from, qsizetype count)
{
    std::uint8_t x = 0;
    for (qsizetype i = from; i < from + count; ++i)
        x ^= std::uint8_t(bytes[i]);
    return x;
}

// The timer is held in a shared_ptr, so every copy of the clock reads the same start. It returns
// milliseconds since construction.
BootloaderSimulator::Clock steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return double(timer->nsecsElapsed()) / 1e6; };
}

} // namespace

// A null clock falls back to the steady clock. The flash starts filled with 0xFF, the erased state
// that handleWriteData requires.
BootloaderSimulator::BootloaderSimulator(Clock clock)
    : m_clock(clock ? std::move(clock) : steadyClock()), m_flash(FlashSize, char(0xFF))
{
}

// A range outside the flash gives an empty array.
QByteArray BootloaderSimulator::flashAt(std::uint32_t address, int count) const
{
    if (!inFlash(address, count))
        return {};
    return m_flash.mid(qsizetype(address - FlashStart), count);
}

// Writes directly, without the protocol or the erased check; a range outside the flash is ignored.
void BootloaderSimulator::program(std::uint32_t address, const QByteArray& bytes)
{
    if (inFlash(address, bytes.size()))
        m_flash.replace(qsizetype(address - FlashStart), bytes.size(), bytes);
}

std::uint8_t BootloaderSimulator::firmwareVersion() const
{
    return std::uint8_t(m_flash[qsizetype(VersionMarkerAddress - FlashStart) + 7]);
}

// The sum is formed in 64 bits, so address + length cannot wrap around 32 bits.
bool BootloaderSimulator::inFlash(std::uint32_t address, qsizetype length) const
{
    return address >= FlashStart && length >= 0 &&
           qint64(address) - FlashStart + length <= FlashSize;
}

// The first four bytes, most significant first: 12 34 56 78 gives 0x12345678.
std::uint32_t BootloaderSimulator::addressOf(const QByteArray& frame)
{
    std::uint32_t a = 0;
    for (int i = 0; i < 4; ++i)
        a = a << 8 | std::uint8_t(frame[i]);
    return a;
}

// Drops pending input and output and waits for Sync again. The flash, the record, the counters and
// the write list are kept.
void BootloaderSimulator::restart()
{
    m_state = State::WaitSync;
    m_inbox.clear();
    m_outbox.clear();
}

void BootloaderSimulator::clearRecord()
{
    m_record.clear();
}

void BootloaderSimulator::setRecordLimits(qsizetype maxBytes, qsizetype maxFrames)
{
    m_record.setLimits(maxBytes, maxFrames);
    // A negative maxFrames means no limit; otherwise the oldest writes are dropped down to the
    // limit.
    if (maxFrames >= 0 && m_writes.size() > maxFrames)
        m_writes.remove(0, m_writes.size() - maxFrames);
}

void BootloaderSimulator::recordWrite(const Write& write)
{
    m_writes.append(write);
    // Keeps the write list under the same cap as the record's message count, dropping the oldest.
    if (m_record.maxMessages() >= 0 && m_writes.size() > m_record.maxMessages())
        m_writes.removeFirst();
}

void BootloaderSimulator::receive(const QByteArray& bytes)
{
    // All bytes are recorded as received, including noise that the state machine later drops.
    m_record.addBytes(bytes);
    m_inbox.append(bytes);
    for (;;) {
        if (m_inbox.isEmpty())
            return;
        const qsizetype length = frameLength();
        if (length == 0 || length > m_inbox.size())
            return; // the rest of the frame is still on its way
        const QByteArray frame = m_inbox.left(length);
        m_inbox.remove(0, length);
        // m_frameCount rises only when the frame was taken in, so the stray ACK follows a counted
        // frame only. Because enqueue never schedules a byte before the last queued one, the stray
        // ACK comes out after that frame's answer.
        const int index = m_frameCount;
        handleFrame(frame);
        // The stray byte follows the frame's whole answer (a Read Memory's block included).
        if (m_frameCount > index && index == m_faults.strayAckAfterFrame)
            enqueue(QByteArray(1, char(Protocol::Ack)),
                    m_faults.replyDelayMs + m_faults.strayAckDelayMs);
    }
}

qsizetype BootloaderSimulator::frameLength() const
{
    const auto first = std::uint8_t(m_inbox[0]);
    switch (m_state) {
    case State::WaitSync:
    case State::Running:
        return 1;
    case State::Command:
        // As on the chip: once synchronised, 0x7F is a command byte like any other and waits
        // for its complement.
        return 2;
    case State::ReadAddress:
    case State::GoAddress:
    case State::WriteAddress:
        return 5;
    case State::ReadCount:
        return 2;
    case State::WriteData:
        // N = 0xFF gives 258 bytes.
        return qsizetype(first) + 3; // N, N + 1 bytes, checksum
    case State::EraseArgument:
        // FF 00 is a global erase of two bytes. Otherwise N is followed by N + 1 page numbers and
        // a checksum, so N = 2 gives 5 bytes.
        return first == 0xFF ? 2 : qsizetype(first) + 3; // FF 00, or N, N + 1 pages, checksum
    case State::ExtendedEraseArgument: {
        // The count takes two bytes; returning 0 makes receive wait for them.
        if (m_inbox.size() < 2)
            return 0;
        const int n = std::uint8_t(m_inbox[0]) << 8 | std::uint8_t(m_inbox[1]);
        // Counts from 0xFFF0 up are followed only by a checksum. Otherwise n + 1 two-byte page
        // numbers follow, so n = 1 gives 2 + 4 + 1 = 7 bytes.
        return n >= 0xFFF0 ? 3 : 2 + 2 * qsizetype(n + 1) + 1;
    }
    }
    return 1;
}

void BootloaderSimulator::handleFrame(const QByteArray& frame)
{
    if (m_state == State::Running)
        return; // the firmware runs; the bootloader hears nothing more
    if (m_state == State::WaitSync) {
        if (std::uint8_t(frame[0]) != Sync)
            return; // line noise before the synchronisation is ignored
    }
    // Only frames that get this far are recorded and numbered. m_frameCount gives each its index,
    // which every frame-indexed setting in m_faults compares against.
    m_record.addMessage(frame);
    const int index = m_frameCount++;
    // A silenced frame still takes an index but gets no answer.
    if (m_faults.silentFromFrame >= 0 && index >= m_faults.silentFromFrame) {
        // Deaf: the frame is lost, and the bootloader waits for a command again.
        if (m_state != State::WaitSync)
            m_state = State::Command;
        return;
    }
    if (index == m_faults.nackAtFrame) {
        if (m_state != State::WaitSync)
            m_state = State::Command;
        answer(false);
        return;
    }

    // The state is copied because the branches below overwrite m_state before testing which state
    // they were in.
    const State state = m_state;
    switch (state) {
    case State::WaitSync:
        m_state = State::Command;
        answer(true);
        return;
    case State::Command:
        // A command byte and its complement XOR to 0xFF, for example 0x11 with 0xEE.
        if ((std::uint8_t(frame[0]) ^ std::uint8_t(frame[1])) != 0xFF) {
            answer(false);
            return;
        }
        handleCommand(std::uint8_t(frame[0]));
        return;
    case State::ReadAddress:
    case State::GoAddress:
    case State::WriteAddress: {
        const std::uint32_t address = addressOf(frame);
        // Only the first address has to lie in flash. m_address is set even when the address is
        // refused.
        const bool ok = xorOf(frame, 0, 5) == 0 && inFlash(address, 1);
        m_address = address;
        if (!ok) {
            m_state = State::Command;
            answer(false);
        } else if (state == State::ReadAddress) {
            m_state = State::ReadCount;
            answer(true);
        } else if (state == State::WriteAddress) {
            m_state = State::WriteData;
            answer(true);
        } else {
            // Once Running, every later frame is ignored until restart.
            m_goAddress = address;
            m_state = State::Running;
            answer(true);
        }
        return;
    }
    case State::ReadCount: {
        m_state = State::Command;
        const int n = std::uint8_t(frame[0]);
        // n + 1 bytes are read, and the count byte must be followed by its complement.
        const bool ok = (n ^ std::uint8_t(frame[1])) == 0xFF && inFlash(m_address, n + 1);
        if (ok) {
            answer(true);
            QByteArray bytes = flashAt(m_address, n + 1);
            // Flips bit 0 of one byte in the reply when flipReadAddress lies inside the block; the
            // flash itself is unchanged.
            const qint64 flip = m_faults.flipReadAddress - qint64(m_address);
            if (flip >= 0 && flip <= n)
                bytes[flip] = char(bytes[flip] ^ 0x01);
            enqueue(bytes, m_faults.replyDelayMs);
        } else {
            answer(false);
        }
        return;
    }
    case State::WriteData:
        // The state returns to Command first, so refused data also leaves the bootloader waiting
        // for a command.
        m_state = State::Command;
        handleWriteData(frame);
        return;
    case State::EraseArgument:
    case State::ExtendedEraseArgument:
        m_state = State::Command;
        handleErase(frame, state == State::ExtendedEraseArgument);
        return;
    case State::Running:
        return;
    }
}

void BootloaderSimulator::handleCommand(std::uint8_t command)
{
    switch (command) {
    case CmdGet: {
        const QByteArray commands{"\x00\x01\x02\x11\x21\x31", 6};
        QByteArray payload;
        payload.append(char(BootloaderVersion));
        payload.append(commands);
        payload.append(char(m_faults.extendedErase ? CmdExtendedErase : CmdErase));
        // The count byte is 7: the version, the six command codes and the erase code make 8 bytes,
        // less one. The closing ACK is appended after the count is taken.
        payload.prepend(char(payload.size() - 1)); // the bytes that follow, less one
        payload.append(char(Protocol::Ack));
        answer(true, payload);
        return;
    }
    case CmdGetVersion:
        answer(true, QByteArray{"\x22\x00\x00\x79", 4});
        return;
    case CmdGetId:
        answer(true, QByteArray{"\x01\x04\x10\x79", 4});
        return;
    case CmdReadMemory:
        if (m_faults.silentRead)
            return; // the command is lost; the bootloader waits for a command again
        // EveryRead refuses all reads; otherwise the first refusedReads reads are refused, counted
        // by m_readsRefused.
        if (m_faults.refusedReads == BootloaderFaults::EveryRead ||
            m_readsRefused < m_faults.refusedReads) {
            ++m_readsRefused;
            answer(false); // the flash is not read; the bootloader waits for a command again
            return;
        }
        m_state = State::ReadAddress;
        answer(true);
        return;
    case CmdGo:
        // Counted as soon as the command is accepted, even if its address is refused later.
        ++m_goCount;
        m_state = State::GoAddress;
        answer(true);
        return;
    case CmdWriteMemory:
        m_state = State::WriteAddress;
        answer(true);
        return;
    case CmdErase:
        m_state = State::EraseArgument;
        answer(true);
        return;
    case CmdExtendedErase:
        m_state = State::ExtendedEraseArgument;
        answer(true);
        return;
    default:
        answer(false);
        return;
    }
}

void BootloaderSimulator::handleWriteData(const QByteArray& frame)
{
    const int count = std::uint8_t(frame[0]) + 1;
    const QByteArray data = frame.mid(1, count);
    // The checksum covers the count byte, the data and itself: count + 2 bytes. For N = 3 that is
    // 4 data bytes in a 6-byte frame.
    const bool checksumOk = xorOf(frame, 0, count + 2) == 0;
    const qsizetype offset = qsizetype(m_address) - FlashStart;
    // Flash is programmed only where it is erased.
    const bool erased = inFlash(m_address, count) &&
                        std::all_of(m_flash.cbegin() + offset, m_flash.cbegin() + offset + count,
                                    [](char b) { return std::uint8_t(b) == 0xFF; });
    if (!checksumOk || !erased) {
        answer(false);
        return;
    }
    m_flash.replace(offset, count, data);
    // Flips bit 0 of one stored byte after the write, so a later read finds it changed.
    const qint64 flip = m_faults.flipWriteAddress - qint64(m_address);
    if (flip >= 0 && flip < count)
        m_flash[offset + flip] = char(m_flash[offset + flip] ^ 0x01);
    recordWrite({m_address, count});
    answer(true, {}, m_faults.replyDelayMs + m_faults.writeMs);
}

void BootloaderSimulator::handleErase(const QByteArray& frame, bool extended)
{
    bool global = false;
    QList<int> pages;
    // A global FF 00 XORs to 0xFF; a page list, or any extended frame, XORs to 0 with its checksum
    // included.
    bool ok = xorOf(frame, 0, frame.size()) == (extended || frame.size() > 2 ? 0 : 0xFF);
    if (extended) {
        // Extended counts and page numbers take two bytes each, most significant first.
        const int n = std::uint8_t(frame[0]) << 8 | std::uint8_t(frame[1]);
        global = n >= 0xFFF0;
        for (int i = 0; !global && i <= n; ++i)
            pages.append(std::uint8_t(frame[2 + 2 * i]) << 8 | std::uint8_t(frame[3 + 2 * i]));
    } else {
        global = std::uint8_t(frame[0]) == 0xFF;
        for (int i = 0; !global && i <= std::uint8_t(frame[0]); ++i)
            pages.append(std::uint8_t(frame[1 + i]));
    }
    for (int page : pages)
        ok = ok && page < FlashSize / PageSize;
    if (!ok) {
        answer(false);
        return;
    }
    if (global)
        m_flash.fill(char(0xFF));
    for (int page : pages)
        m_flash.replace(qsizetype(page) * PageSize, PageSize, QByteArray(PageSize, char(0xFF)));
    ++m_eraseCount;
    answer(true, {}, m_faults.eraseMs);
}

void BootloaderSimulator::answer(bool ok, const QByteArray& payload, double delayMs)
{
    // The index is that of the frame just handled. A garbage byte replaces only an ACK, and a NACK
    // carries no payload.
    const int index = m_frameCount - 1;
    std::uint8_t first = ok ? Protocol::Ack : Protocol::Nack;
    if (ok && index == m_faults.garbageAtFrame)
        first = m_faults.garbageByte;
    QByteArray bytes(1, char(first));
    if (ok)
        bytes.append(payload);
    // A negative delay means the default reply delay.
    enqueue(bytes, delayMs >= 0 ? delayMs : m_faults.replyDelayMs);
}

void BootloaderSimulator::enqueue(const QByteArray& bytes, double delayMs)
{
    if (m_sink) {
        m_sink(bytes, delayMs);
        return;
    }
    // A byte is never scheduled before the last one queued, so the queue's times only rise and
    // bytes come out in order.
    double at = now() + delayMs;
    if (!m_outbox.empty())
        at = std::max(at, m_outbox.back().readyAt);
    for (const char b : bytes)
        m_outbox.push_back({b, at});
}

void BootloaderSimulator::pourTrickle() const
{
    if (m_faults.trickleEveryMs <= 0)
        return;
    // The schedule starts at trickleFromMs. Each due trickle byte is queued at its own time, or
    // behind the last queued byte if that is later.
    if (m_trickleNextMs < m_faults.trickleFromMs)
        m_trickleNextMs = m_faults.trickleFromMs;
    const double t = now();
    for (; m_trickleNextMs <= t; m_trickleNextMs += m_faults.trickleEveryMs) {
        const double at =
            m_outbox.empty() ? m_trickleNextMs : std::max(m_trickleNextMs, m_outbox.back().readyAt);
        m_outbox.push_back({char(m_faults.trickleByte), at});
    }
}

qsizetype BootloaderSimulator::available() const
{
    pourTrickle();
    const double t = now();
    // Counts from the front up to the first byte not yet due; since the times only rise, this
    // counts every due byte.
    const auto firstLater = std::find_if(m_outbox.begin(), m_outbox.end(),
                                         [t](const Pending& p) { return p.readyAt > t; });
    return std::distance(m_outbox.begin(), firstLater);
}

QByteArray BootloaderSimulator::take(qsizetype maxCount)
{
    // Takes at most maxCount due bytes, front first.
    const qsizetype n = std::min(maxCount, available());
    QByteArray taken;
    for (qsizetype i = 0; i < n; ++i) {
        taken.append(m_outbox.front().byte);
        m_outbox.pop_front();
    }
    return taken;
}

double BootloaderSimulator::msUntilNextByte() const
{
    pourTrickle();
    // With trickling on and an empty queue, this is the wait until the next trickle byte.
    if (m_faults.trickleEveryMs > 0 && m_outbox.empty())
        return std::max(0.0, m_trickleNextMs - now());
    if (m_outbox.empty())
        return -1;
    return std::max(0.0, m_outbox.front().readyAt - now());
}

} // namespace gravoc
