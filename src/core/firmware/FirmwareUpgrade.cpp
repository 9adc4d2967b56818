#include "firmware/FirmwareUpgrade.h"

#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "base/EmbeddedResources.h"
#include "base/PedalMessages.h"
#include "base/Prompts.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"

#include <QFile>

namespace gravoc {

namespace {

const QString ResourceFolder = QStringLiteral(":/data");

// For the length of an upgrade the bridge's latency timer is at 1 ms: every frame waits for its
// acknowledgement, and at the timer's usual 16 ms each of those would wait up to that long in the
// bridge. The timer is put back as it was however the upgrade ends. A port that refuses (a
// pseudo-terminal) goes on as it is, silently: the console keeps to the frames as designed.
class LowLatencyDuringUpgrade {
public:
    explicit LowLatencyDuringUpgrade(DeviceLink& link) : m_link(link)
    {
        m_set = link.SetDeviceLowLatency(true) == FT_OK;
    }
    ~LowLatencyDuringUpgrade()
    {
        if (m_set)
            m_link.SetDeviceLowLatency(false);
    }
    LowLatencyDuringUpgrade(const LowLatencyDuringUpgrade&) = delete;
    LowLatencyDuringUpgrade& operator=(const LowLatencyDuringUpgrade&) = delete;

private:
    DeviceLink& m_link;
    bool m_set = false;
};

} // namespace

FirmwareUpgrade::FirmwareUpgrade(DeviceLink& link, Connection& connection, DebugLog& log,
                                 Pacer& pacer, Prompts& prompts, QObject* parent)
    : QObject(parent), m_protocol(link, connection, log, pacer), m_connection(connection),
      m_log(log), m_pacer(pacer), m_prompts(prompts), m_link(link)
{
    registerEmbeddedResources();
    connect(&m_protocol, &BootloaderProtocol::progressMaximumChanged, this,
            &FirmwareUpgrade::progressMaximumChanged);
    connect(&m_protocol, &BootloaderProtocol::progressChanged, this,
            &FirmwareUpgrade::progressChanged);
    connect(&m_protocol, &BootloaderProtocol::checkProgressMaximumChanged, this,
            &FirmwareUpgrade::checkProgressMaximumChanged);
    connect(&m_protocol, &BootloaderProtocol::checkProgressChanged, this,
            &FirmwareUpgrade::checkProgressChanged);
}

void FirmwareUpgrade::FirmwareSelect(const QString& itemText)
{
    firmwareResourceName = itemText;
    const QChar last = itemText.isEmpty() ? QChar() : itemText.back();
    if (last < QLatin1Char('0') || last > QLatin1Char('9'))
        throw EditorError(QStringLiteral("'%1' is not a valid integer value").arg(last));
    firmwareVersionNumber = last.digitValue();
    m_log.PrintToConsole(QStringLiteral("Firmware Version: %1").arg(firmwareVersionNumber));
    m_log.PrintToConsole(firmwareResourceName);
}

void FirmwareUpgrade::LoadFirmwareImage()
{
    const QString path = findEmbeddedResource(ResourceFolder, firmwareResourceName);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw EditorError(QStringLiteral("Resource %1 not found").arg(firmwareResourceName));
    setImage(file.readAll());
    m_log.PrintToConsole(QStringLiteral("Firmware num of bytes: %1").arg(m_protocol.firmwareSize));
}

void FirmwareUpgrade::setImage(const QByteArray& image)
{
    m_image = image;
    m_protocol.setImage(image);
}

void FirmwareUpgrade::setStopRequest(std::function<bool()> stopRequested)
{
    m_protocol.stopRequested = std::move(stopRequested);
}

bool FirmwareUpgrade::step(BootloaderStep which, const std::function<bool()>& operation)
{
    // An interruption is taken between two steps, never inside one's frame.
    if (m_protocol.stopRequested && m_protocol.stopRequested()) {
        m_protocol.failBetweenSteps(which);
        return false;
    }
    emit stepStarted(which);
    const bool ok = operation();
    emit stepFinished(which, ok);
    return ok;
}

FirmwareUpgrade::Outcome FirmwareUpgrade::finish(Outcome outcome)
{
    m_outcome = outcome;
    emit finished(m_outcome);
    return m_outcome;
}

FirmwareUpgrade::Outcome FirmwareUpgrade::refuse(const QString& message)
{
    Outcome outcome;
    outcome.result = Result::Refused;
    outcome.message = message;
    m_log.PrintToConsole(message);
    m_prompts.showMessage(message);
    return finish(outcome);
}

FirmwareUpgrade::Outcome FirmwareUpgrade::stop()
{
    Outcome outcome;
    outcome.failure = m_protocol.lastFailure();
    // The attempt may have stopped with the bootloader in the middle of a frame.
    m_resyncFirst = true;
    if (outcome.failure.outcome == AckOutcome::Cancelled) {
        outcome.result = Result::Cancelled;
        m_log.PrintToConsole(PedalMessages::firmwareStoppedClosing());
        return finish(outcome);
    }
    outcome.result = Result::Failed;
    if (outcome.failure.outcome == AckOutcome::OutOfTurn) {
        // What the bootloader took from the frames around the stray byte is not known: it is
        // brought back in step now, and nothing more is sent.
        const bool inStep = m_protocol.Resynchronise();
        m_log.PrintToConsole(inStep ? QStringLiteral("Bootloader in step again")
                                    : m_protocol.lastFailure().description());
    }
    if (outcome.failure.outcome == AckOutcome::Disconnected) {
        // This message is the one the user gets about the unplugged pedal.
        m_connection.markLossTold();
        outcome.message =
            PedalMessages::firmwareStoppedUnplugged(outcome.failure.description(), frontEnd);
    } else if (outcome.failure.step == BootloaderStep::Resync) {
        outcome.message =
            PedalMessages::firmwareResyncFailed(outcome.failure.description(), frontEnd);
    } else {
        outcome.message = PedalMessages::firmwareStopped(outcome.failure.description(), frontEnd);
    }
    m_log.PrintToConsole(outcome.message);
    m_prompts.showMessage(outcome.message);
    return finish(outcome);
}

FirmwareUpgrade::Outcome FirmwareUpgrade::checkNotMade()
{
    Outcome outcome;
    outcome.result = Result::Failed;
    outcome.checkNotMade = true;
    outcome.failure = m_protocol.lastFailure();
    // The bootloader may be out of step after the refusals.
    m_resyncFirst = true;
    outcome.message = PedalMessages::firmwareCheckNotMade(outcome.failure.description(), frontEnd);
    m_log.PrintToConsole(outcome.message);
    m_prompts.showMessage(outcome.message);
    return finish(outcome);
}

FirmwareUpgrade::Outcome FirmwareUpgrade::goFailed()
{
    Outcome outcome;
    outcome.failure = m_protocol.lastFailure();
    m_resyncFirst = true;
    const AckOutcome how = outcome.failure.outcome;
    if (how == AckOutcome::Cancelled) {
        outcome.result = Result::Cancelled;
        m_log.PrintToConsole(PedalMessages::firmwareStoppedClosing());
        return finish(outcome);
    }
    outcome.result = Result::NotStarted;
    if (how == AckOutcome::Disconnected)
        m_connection.markLossTold();
    // The bootloader acknowledges the Go address and then starts the firmware. When the address
    // reached it and its answer was neither an ACK nor a refusal nor silence, it may have
    // started the firmware all the same.
    const bool addressSent =
        outcome.failure.frame == QLatin1String(BootloaderProtocol::GoAddressFrame) &&
        how != AckOutcome::WriteFailed;
    const bool unknown = addressSent && how != AckOutcome::Nack && how != AckOutcome::TimedOut;
    outcome.message =
        PedalMessages::firmwareNotStarted(outcome.failure.description(), unknown, frontEnd);
    m_log.PrintToConsole(outcome.message);
    m_prompts.showMessage(outcome.message);
    return finish(outcome);
}

FirmwareUpgrade::Outcome FirmwareUpgrade::run()
{
    if (m_running) {
        // A second start while one runs is refused without a box: the first one is still
        // showing its progress.
        m_log.PrintToConsole(PedalMessages::firmwareBusy());
        Outcome outcome;
        outcome.result = Result::Refused;
        return outcome;
    }
    if (m_image.isEmpty())
        return refuse(PedalMessages::firmwareImageEmpty());
    if (m_image.size() > MaxImageSize)
        return refuse(PedalMessages::firmwareImageTooLarge(m_image.size(), MaxImageSize));

    Connection::Exchange exchange(m_connection);
    if (!exchange) {
        Outcome outcome;
        outcome.result = Result::Refused;
        return outcome;
    }
    m_running = true;
    emit runningChanged(true);
    struct Running {
        FirmwareUpgrade& upgrade;
        ~Running()
        {
            upgrade.m_running = false;
            emit upgrade.runningChanged(false);
        }
    } running{*this};

    const LowLatencyDuringUpgrade lowLatency(m_link);
    BootloaderProtocol& p = m_protocol;
    p.fast = fast;
    p.SplitFirmwareImage();
    // An answer that came late to an earlier attempt must not pass for the erase's.
    m_link.PurgeRx();
    // A first run goes straight to the erase; a retry first brings the bootloader back in step.
    if (m_resyncFirst) {
        if (!step(BootloaderStep::Resync, [&] { return p.Resynchronise(); }))
            return stop();
        m_resyncFirst = false;
    }
    if (!step(BootloaderStep::Erase, [&] { return p.EraseFlash(); }) ||
        !step(BootloaderStep::Chunk, [&] { return p.WriteAllChunks(); }) ||
        !step(BootloaderStep::VersionMarker,
              [&] { return p.WriteVersionMarker(firmwareVersionNumber); }))
        return stop();

    if (verify) {
        auto result = BootloaderProtocol::CheckResult::Failed;
        if (!step(BootloaderStep::Verify, [&] {
                result = p.CheckFlash(firmwareVersionNumber);
                return result == BootloaderProtocol::CheckResult::Same;
            }))
            return result == BootloaderProtocol::CheckResult::NotReadable ? checkNotMade() : stop();
    }

    // Paced, the designed pause before Go. Fast has none: the marker's acknowledgement says it
    // is stored, and the check (when on) has read the flash back.
    if (!fast)
        m_pacer.pause(RestartPauseMs);
    // The upgrade is complete only once the pedal has taken Go.
    if (!step(BootloaderStep::Go, [&] { return p.SendGoCommand(); })) {
        // A byte out of turn before the Go command went: nothing of Go was sent.
        const BootloaderFailure& failure = p.lastFailure();
        if (failure.outcome == AckOutcome::OutOfTurn && failure.beforeFrame &&
            failure.frame == QLatin1String(BootloaderProtocol::GoCommandFrame))
            return stop();
        return goFailed();
    }
    m_prompts.showMessage(QString::fromLatin1(CompletionMessage));

    Outcome outcome;
    outcome.result = Result::Completed;
    outcome.message = QString::fromLatin1(CompletionMessage);
    outcome.checked = verify;
    return finish(outcome);
}

bool FirmwareUpgrade::resynchroniseBootloader(DeviceLink& link, Connection& connection,
                                              DebugLog& log, Pacer& pacer,
                                              BootloaderFailure* failure)
{
    BootloaderProtocol protocol(link, connection, log, pacer);
    const bool inStep = protocol.Resynchronise();
    if (!inStep && failure != nullptr)
        *failure = protocol.lastFailure();
    return inStep;
}

} // namespace gravoc
