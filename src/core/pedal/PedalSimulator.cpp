/*
 * Plays the pedal on its serial line for tests: bytes from the host are parsed in normal mode into
 * fixed-length commands, algorithm images or the 0x7F that hands the line to the embedded
 * BootloaderSimulator, and every answer becomes timed bytes in one outbox that available/take
 * read. In bootloader mode bytes go one by one to the bootloader, and its answers come back
 * through the sink set in the constructor, held until the wire is free. When Go is acknowledged,
 * startFirmware switches back to normal mode, resetting the stored settings if the flash was
 * erased and reading the firmware version from the marker. Faults in m_faults shape answers:
 * delays, splits, garbage, drops and wire speed.
 */
#include "pedal/PedalSimulator.h"

#include "device/PedalProtocol.h"

#include "firmware/BootloaderProtocol.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace gravoc {

namespace {

// Big-endian, two bytes from at; the caller keeps at + 1 inside b. Bytes 0x12 0x34 give 0x1234.
std::uint16_t be16(const QByteArray& b, qsizetype at)
{
    return std::uint16_t(std::uint8_t(b[at]) << 8 | std::uint8_t(b[at + 1]));
}

std::uint32_t be32(const QByteArray& b, qsizetype at)
{
    // Two big-endian halves: 0x00 0x01 0x00 0x02 gives 0x00010002.
    return std::uint32_t(be16(b, at)) << 16 | be16(b, at + 2);
}

constexpr std::uint8_t BootloaderSync = BootloaderProtocol::Sync;
// The version marker: seven 0x00 bytes, then the firmware version.
constexpr int VersionMarkerBytes = 8;
// An algorithm image starts with its own length in three bytes. Below 64 KiB its first byte is 0,
// which no normal-mode command uses.
constexpr std::uint8_t ImageStart = 0x00;
constexpr qsizetype ImageLengthBytes = 3;
// The largest algorithm the pedal's memory takes; longer lengths are no image.
constexpr qsizetype MaxImageBytes = 1 << 20;
// Two-byte parameter addresses that follow the three length bytes of an image.
constexpr qsizetype ImageHeaderAddresses = 17;

// Three big-endian bytes; b holds at least three. 0x00 0x01 0x00 gives 256.
qsizetype imageLength(const QByteArray& b)
{
    return qsizetype(std::uint8_t(b[0])) << 16 | qsizetype(std::uint8_t(b[1])) << 8 |
           std::uint8_t(b[2]);
}

PedalSimulator::Clock steadyClock()
{
    // Shared, so every copy of the clock reads the same timer, in milliseconds since it was made.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return double(timer->nsecsElapsed()) / 1e6; };
}

} // namespace

PedalSimulator::PedalSimulator(Clock clock)
    : m_clock(clock ? std::move(clock) : steadyClock()), m_bootloader(m_clock)
{
    // Bootloader answers join this simulator's outbox; with the line busy until 12 ms, now at 10
    // and a delay of 5, the answer waits 7 ms.
    m_bootloader.setAnswerSink([this](const QByteArray& bytes, double delayMs) {
        // The answer to a frame can leave only once the frame's last byte has come in.
        queueAnswer(bytes, std::max(0.0, m_lineFreeAt - now()) + delayMs);
    });
}

void PedalSimulator::clearReceived()
{
    // Both records, the normal-mode one and the bootloader's, are cleared together.
    m_record.clear();
    m_bootloader.clearRecord();
}

void PedalSimulator::setRecordLimits(qsizetype maxBytes, qsizetype maxMessages)
{
    m_record.setLimits(maxBytes, maxMessages);
    m_bootloader.setRecordLimits(maxBytes, maxMessages);
}

void PedalSimulator::powerCycle()
{
    // A reset loses any half-received message and any answer not yet read; the boot pin then picks
    // the mode.
    m_inbox.clear();
    m_pendingLength = 0;
    m_outbox.clear();
    m_lineFreeAt = 0;
    m_bootloader.restart();
    if (m_bootPinHeld)
        enterBootloader();
    else
        startFirmware();
}

void PedalSimulator::setBootPinHeld(bool held)
{
    // Holding the pin resets into the bootloader at once; letting go takes effect only at the next
    // power cycle.
    m_bootPinHeld = held;
    if (held)
        powerCycle();
}

void PedalSimulator::enterBootloader()
{
    m_state.bootloader = true;
    m_bootloader.restart();
    // The erase count at entry lets startFirmware tell whether this session erased the flash.
    m_erasesAtEntry = m_bootloader.eraseCount();
}

void PedalSimulator::startFirmware()
{
    m_state.bootloader = false;
    // The pedal keeps its settings in the flash: an erase takes them with it, and the new
    // firmware starts from its factory values.
    if (m_bootloader.eraseCount() != m_erasesAtEntry) {
        const PedalState factory;
        m_state.footswitchMode = factory.footswitchMode;
        m_state.assignFlags = factory.assignFlags;
        m_state.assignAddresses = factory.assignAddresses;
        m_state.valueByAddress = factory.valueByAddress;
        m_state.range = factory.range;
        m_state.storedValues = factory.storedValues;
        m_state.midiChannel = factory.midiChannel;
        m_state.notesToCut = factory.notesToCut;
        m_erasesAtEntry = m_bootloader.eraseCount();
    }
    const QByteArray marker =
        m_bootloader.flashAt(BootloaderSimulator::VersionMarkerAddress, VersionMarkerBytes);
    // Only a marker of seven zero bytes gives a version; erased flash (all 0xFF) keeps the version
    // the pedal had.
    if (marker.startsWith(QByteArray(VersionMarkerBytes - 1, '\0')))
        m_state.firmwareVersion = m_bootloader.firmwareVersion();
}

void PedalSimulator::toBootloader(char byte)
{
    if (m_faults.wireSpeed)
        m_lineFreeAt = std::max(m_lineFreeAt, m_onTheWaySince >= 0 ? m_onTheWaySince : now()) +
                       1.0 / WireBytesPerMs;
    m_bootloader.receive(QByteArray(1, byte));
    // Go was just acknowledged: the firmware takes over and the remaining bytes are read as
    // normal-mode messages.
    if (m_bootloader.running())
        startFirmware();
}

void PedalSimulator::feedBootloader()
{
    qsizetype used = 0;
    // Stops as soon as the firmware starts, leaving the rest of the inbox for receive's
    // normal-mode loop.
    while (used < m_inbox.size() && m_state.bootloader)
        toBootloader(m_inbox[used++]);
    m_inbox.remove(0, used);
}

void PedalSimulator::receive(const std::uint8_t* data, qsizetype count, double onTheWaySinceMs)
{
    m_onTheWaySince = onTheWaySinceMs;
    const QByteArray bytes(reinterpret_cast<const char*>(data), count);
    m_record.addBytes(bytes);
    m_inbox.append(bytes);
    while (!m_inbox.isEmpty()) {
        if (m_state.bootloader) {
            feedBootloader();
            continue;
        }
        // The length is worked out once and kept across calls, so a message cut in two waits for
        // its rest.
        if (m_pendingLength == 0)
            m_pendingLength = messageLength();
        // Zero means the image's three length bytes are not all in yet.
        if (m_pendingLength == 0 || m_pendingLength > m_inbox.size())
            return; // the rest of the message is still on its way
        const QByteArray message = m_inbox.left(m_pendingLength);
        m_inbox.remove(0, m_pendingLength);
        m_pendingLength = 0;
        m_record.addMessage(message);
        handle(message);
    }
}

// Whole message length, command byte included; 0 marks a byte that is no command.
qsizetype PedalSimulator::commandLength(std::uint8_t command)
{
    namespace P = PedalProtocol;
    switch (command) {
    case P::LiveParameter:
        return P::LiveParameterBytes;
    case P::DeviceInformationRequest:
        return P::DeviceInformationRequestBytes;
    case P::StoreSettings:
        return 17; // the type and four values of four bytes
    case P::Assign:
        return P::AssignBytes;
    case P::RunningEffect:
        return P::RunningEffectBytes;
    case P::MidiChannel:
        return P::MidiChannelBytes;
    case P::Footswitch:
        return P::FootswitchBytes;
    case P::NoteCut:
        return P::NoteCutBytes;
    default:
        return 0;
    }
}

bool PedalSimulator::isAlgorithmImage(const QByteArray& message)
{
    if (message.size() < ImageLengthBytes)
        return false;
    const auto first = std::uint8_t(message[0]);
    // A message starting with 0x00, or one whose length differs from its command's, was cut by
    // messageLength as an image; 0x7F is never one, and neither is anything under three bytes.
    return first == ImageStart ||
           (first != BootloaderSync && message.size() != commandLength(first));
}

bool PedalSimulator::inboxIsCommands() const
{
    // Walks the inbox as back-to-back messages; a last command running past the end still counts,
    // so a partly arrived command is not taken for an image.
    for (qsizetype at = 0; at < m_inbox.size();) {
        const auto byte = std::uint8_t(m_inbox[at]);
        const qsizetype length = byte == BootloaderSync ? 1 : commandLength(byte);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

qsizetype PedalSimulator::messageLength() const
{
    const auto first = std::uint8_t(m_inbox[0]);
    if (first == BootloaderSync)
        return 1;
    const qsizetype command = commandLength(first);
    if (first != ImageStart) {
        // A command, or an unknown byte, which is dropped so the pedal looks for the next
        // command. An image of 64 KiB or more comes as one run longer than the command, and
        // its bytes are no row of whole commands.
        const bool couldBeImage = first < (MaxImageBytes >> 16) &&
                                  m_inbox.size() > std::max(command, ImageLengthBytes - 1) &&
                                  !inboxIsCommands();
        if (!couldBeImage)
            return command > 0 ? command : 1;
    }
    if (m_inbox.size() < ImageLengthBytes)
        return 0;
    // A stated length below three is raised to three so the length bytes themselves are consumed.
    return std::max(imageLength(m_inbox), ImageLengthBytes);
}

void PedalSimulator::handle(const QByteArray& m)
{
    const auto command = std::uint8_t(m[0]);
    if (command == BootloaderSync) {
        // The firmware hands over to the bootloader, which takes this byte as its own
        // synchronisation.
        enterBootloader();
        toBootloader(char(command));
        return;
    }
    if (isAlgorithmImage(m)) {
        takeAlgorithmImage(m);
        return;
    }
    switch (command) {
    case PedalProtocol::LiveParameter:
        // The ignoredAddress fault drops live values sent to that one address.
        if (int(be16(m, 1)) != m_faults.ignoredAddress)
            m_state.valueByAddress[be16(m, 1)] = be32(m, 3);
        break;
    case PedalProtocol::DeviceInformationRequest:
        if (m.at(1) == 0) {
            const QByteArray answer =
                m_faults.garbage.isEmpty() ? deviceInformationRecord() : m_faults.garbage;
            // The stray bytes go out once, before this answer; exchange empties them.
            queueAnswer(std::exchange(m_faults.strayBefore, {}) + answer, m_faults.replyDelayMs);
        }
        break;
    case PedalProtocol::StoreSettings:
        for (int i = 0; i < 4; ++i) {
            m_state.storedValues[i] = be32(m, 1 + 4 * i);
            // Stored values also show in parameter slots 11 to 14, the four assignable parameters.
            m_state.valueByAddress[m_state.parameterAddresses[11 + i]] = m_state.storedValues[i];
        }
        ++m_state.storeCount;
        break;
    case PedalProtocol::Assign:
        for (int i = 0; i < 4; ++i) {
            m_state.assignFlags[i] = std::uint8_t(m[1 + i]);
            m_state.assignAddresses[i] = be16(m, 5 + 2 * i);
        }
        break;
    case PedalProtocol::MidiChannel:
        m_state.midiChannel = std::uint8_t(m[1]);
        break;
    case PedalProtocol::Footswitch:
        // Two flags packed into one mode: 1 and 1 give 3.
        m_state.footswitchMode = std::uint8_t(2 * std::uint8_t(m[1]) + std::uint8_t(m[2]));
        break;
    case PedalProtocol::NoteCut:
        m_state.notesToCut = {std::uint8_t(m[1]), std::uint8_t(m[2])};
        break;
    default: // the running-effect request: nothing to answer
        break;
    }
}

void PedalSimulator::takeAlgorithmImage(const QByteArray& image)
{
    m_state.algorithmImage = image;
    // Bytes 3 on hold the parameter addresses: groups 0 to 9 for the standard parameters, 10 to
    // 12 unused, 13 to 16 for the four assignable ones.
    if (image.size() >= 3 + 2 * ImageHeaderAddresses) {
        for (int group = 0; group < ImageHeaderAddresses; ++group) {
            const std::uint16_t address = be16(image, 3 + 2 * group);
            if (group <= 9)
                m_state.parameterAddresses[group] = address;
            else if (group >= 13)
                m_state.parameterAddresses[group - 2] = address;
        }
    }
    // An image is acknowledged with whatever the uploadAnswer fault holds.
    queueAnswer(m_faults.uploadAnswer, m_faults.replyDelayMs);
}

QByteArray PedalSimulator::deviceInformationRecord() const
{
    // Each field is one byte in the record; every parameter adds four bytes of its value, most
    // significant first.
    QList<std::uint8_t> fields{m_state.firmwareVersion, std::uint8_t(m_state.algorithmVersion >> 8),
                               std::uint8_t(m_state.algorithmVersion), m_state.effectNumber,
                               m_state.footswitchMode};
    for (std::uint8_t flag : m_state.assignFlags)
        fields.append(flag);
    for (std::uint16_t address : m_state.assignAddresses)
        fields << std::uint8_t(address >> 8) << std::uint8_t(address);
    for (std::size_t n = 0; n < m_state.parameterAddresses.size(); ++n) {
        const std::uint16_t address = m_state.parameterAddresses[n];
        const auto it = m_state.valueByAddress.find(address);
        // The range slot reports m_state.range; an address of 0xFFFF or one never set reports 0.
        const std::uint32_t value = n == PedalState::RangeIndex ? m_state.range
                                    : address == 0xFFFF || it == m_state.valueByAddress.end()
                                        ? 0
                                        : it->second;
        for (int shift = 24; shift >= 0; shift -= 8)
            fields.append(std::uint8_t(value >> shift));
    }
    // A non-negative recordFields cuts the record short, as a truncated answer.
    if (m_faults.recordFields >= 0)
        fields.resize(std::min<qsizetype>(fields.size(), m_faults.recordFields));

    QByteArray record;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record.append('\n');
        // Each field is written as decimal text ending in '\r', fields joined by '\n'.
        record.append(QByteArray::number(fields[i])).append('\r');
    }
    return record;
}

void PedalSimulator::queueAnswer(const QByteArray& bytes, double delayMs)
{
    if (m_faults.noAnswer)
        return;
    // The outbox holds at most MaxQueuedAnswerBytes; whatever does not fit is counted as dropped
    // and never sent.
    const qsizetype room =
        std::max<qsizetype>(0, MaxQueuedAnswerBytes - qsizetype(m_outbox.size()));
    m_droppedAnswerBytes += std::max<qsizetype>(0, bytes.size() - room); // lost
    const int splitAfter = m_faults.splitAfter;
    // Splitting holds only while splitAnswers is non-zero: a positive count splits that many
    // answers (2 splits the next two), a negative one splits every answer.
    if (m_faults.splitAnswers == 0)
        m_faults.splitAfter = -1;
    enqueue(bytes.left(room), delayMs);
    m_faults.splitAfter = splitAfter;
    if (m_faults.splitAnswers > 0 && splitAfter >= 0)
        --m_faults.splitAnswers;
}

void PedalSimulator::enqueue(const QByteArray& bytes, double delayMs)
{
    // A byte is never due before the one queued ahead of it, so readyAt stays in order.
    double at = now() + delayMs;
    if (!m_outbox.empty())
        at = std::max(at, m_outbox.back().readyAt);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The split gap comes before byte splitAfter: with splitAfter 4, bytes 0 to 3 leave first.
        if (i == m_faults.splitAfter)
            at += m_faults.splitGapMs;
        if (m_faults.wireSpeed)
            at += 1.0 / WireBytesPerMs;
        m_outbox.push_back({bytes[i], at});
    }
}

qsizetype PedalSimulator::available() const
{
    const double t = now();
    // readyAt never falls along the queue, so the bytes before the first later one are all the due
    // ones.
    const auto firstLater = std::find_if(m_outbox.begin(), m_outbox.end(),
                                         [t](const Pending& p) { return p.readyAt > t; });
    return std::distance(m_outbox.begin(), firstLater);
}

QByteArray PedalSimulator::take(qsizetype maxCount)
{
    const qsizetype n = std::min(maxCount, available());
    QByteArray taken;
    taken.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        taken.append(m_outbox.front().byte);
        m_outbox.pop_front();
    }
    return taken;
}

void PedalSimulator::discardOutput()
{
    take(available());
}

double PedalSimulator::byteDueMs(qsizetype index) const
{
    // -1 for an index outside the outbox.
    if (index < 0 || index >= qsizetype(m_outbox.size()))
        return -1;
    return m_outbox[std::size_t(index)].readyAt;
}

double PedalSimulator::msUntilNextByte() const
{
    // -1 when nothing is queued; 0 when the next byte is already due.
    if (m_outbox.empty())
        return -1;
    return std::max(0.0, m_outbox.front().readyAt - now());
}

void PedalSimulator::turnKnob(int index, std::uint32_t value)
{
    // Out-of-range knobs are ignored; the range knob has its own field instead of an address.
    if (index < 0 || std::size_t(index) >= m_state.parameterAddresses.size())
        return;
    if (std::size_t(index) == PedalState::RangeIndex)
        m_state.range = value;
    else
        m_state.valueByAddress[m_state.parameterAddresses[std::size_t(index)]] = value;
}

} // namespace gravoc
