// The procedures that send the pedal an image: the algorithm upload and the firmware upgrade.

#include "base/DebugLog.h"
#include "base/PedalMessages.h"
#include "base/Prompts.h"
#include "base/StandInImage.h"
#include "device/Connection.h"
#include "procedures/PedalProcedures.h"

namespace gravoc {

ProcedureOutcome PedalProcedures::checkUploadChoice(const QString& effectName)
{
    // A click while another exchange waits is refused (and logged) before anything is asked.
    if (isBusy()) {
        Connection::Exchange refused(m_connection);
        return busy();
    }
    if (effectName.isEmpty())
        return tell(ProcedureOutcome::Kind::BadInput, PedalMessages::chooseEffectFirst());
    return ProcedureOutcome::of(ProcedureOutcome::Kind::Done);
}

AlgorithmUpload::Image PedalProcedures::loadAlgorithmImage(EffectLibrary& effects)
{
    return AlgorithmUpload(m_connection, m_link, m_log, m_prompts).loadSelectedImage(effects);
}

bool PedalProcedures::isStandIn(const AlgorithmUpload::Image& image)
{
    return isStandInHexText(image.text);
}

ProcedureOutcome PedalProcedures::uploadAlgorithm(const AlgorithmUpload::Image& image,
                                                  bool standInAccepted,
                                                  const UploadProgress& progress)
{
    if (isStandIn(image) && !standInAccepted) {
        const QString text = PedalMessages::standInUploadCancelled(image.resourceName);
        m_log.PrintToConsole(text);
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Cancelled, text);
    }
    if (const QString refusal = AlgorithmUpload::refusal(image); !refusal.isEmpty())
        return tell(ProcedureOutcome::Kind::BadInput, refusal);

    // The whole upload is one exchange: no other starts while it waits.
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    if (stopped())
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Cancelled);
    AlgorithmUpload upload(m_connection, m_link, m_log, m_prompts);
    if (!upload.send(image)) // refused above already: this cannot happen
        return ProcedureOutcome::of(ProcedureOutcome::Kind::BadInput,
                                    AlgorithmUpload::refusal(image), true);
    if (progress.sent)
        progress.sent();

    const WaitOutcome outcome = upload.waitForAnswer();
    if (outcome == WaitOutcome::TimedOut) // told by the upload, with its own bound
        return ProcedureOutcome::of(
            ProcedureOutcome::Kind::NoAnswer,
            PedalMessages::noAnswer(PedalMessages::algorithmUpload(),
                                    AlgorithmUpload::AnswerTimeoutMs / 1000),
            true);
    if (outcome != WaitOutcome::Received)
        return waitEnded(outcome, PedalMessages::algorithmUpload());

    const bool read = upload.readAnswer([&progress](const QString& text) {
        if (progress.answer)
            progress.answer(text);
    });
    if (!read) // the pedal went away during the reads
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Disconnected,
                                    PedalMessages::pedalDisconnectedLine(m_frontEnd));
    // The pedal's answer is its own word on the image, taken whole: anything but its success
    // answer is a refusal. The outcome quotes the whole answer, up to a bound.
    const QByteArray& whole = upload.answer();
    QString quoted =
        AlgorithmUpload::answerText(reinterpret_cast<const std::uint8_t*>(whole.constData()),
                                    whole.size(), AlgorithmUpload::QuotedAnswerBytes);
    if (whole.size() > AlgorithmUpload::QuotedAnswerBytes)
        quoted += QStringLiteral("...");
    return ProcedureOutcome::of(AlgorithmUpload::isSuccess(whole) ? ProcedureOutcome::Kind::Done
                                                                  : ProcedureOutcome::Kind::Refused,
                                quoted);
}

ProcedureOutcome PedalProcedures::upgradeFirmware(bool standInAllowed)
{
    // A click while the upgrade runs starts nothing, and says nothing: the run under way shows
    // its progress.
    if (m_firmware.isRunning())
        return busy();
    if (m_firmware.firmwareResourceName.isEmpty()) {
        const QString text = PedalMessages::chooseFirmwareFirst();
        m_prompts.showMessage(text);
        return ProcedureOutcome::of(ProcedureOutcome::Kind::BadInput, text, true);
    }
    m_firmware.LoadFirmwareImage();
    return runFirmwareUpgrade(standInAllowed);
}

ProcedureOutcome PedalProcedures::runFirmwareUpgrade(bool standInAllowed)
{
    if (m_firmware.isRunning())
        return busy();
    // A stand-in must never reach a real pedal: it is not firmware at all.
    if (!standInAllowed && isStandInImage(m_firmware.image())) {
        m_log.PrintToConsole(PedalMessages::firmwareStandInRefused());
        const QString text =
            PedalMessages::firmwareStandInNotSent(m_firmware.firmwareResourceName, m_frontEnd);
        m_prompts.showMessage(text);
        return ProcedureOutcome::of(ProcedureOutcome::Kind::BadInput, text, true);
    }
    const FirmwareUpgrade::Outcome outcome = m_firmware.run();
    const bool told = !outcome.message.isEmpty();
    switch (outcome.result) {
    case FirmwareUpgrade::Result::Completed:
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Done, outcome.message, told);
    case FirmwareUpgrade::Result::Failed:
    case FirmwareUpgrade::Result::NotStarted: {
        // A flash found different, or an answer out of turn, is the pedal's refusal.
        const AckOutcome how = outcome.failure.outcome;
        const bool refused = how == AckOutcome::Differs || how == AckOutcome::OutOfTurn;
        return ProcedureOutcome::of(refused ? ProcedureOutcome::Kind::Refused
                                            : ProcedureOutcome::ofAck(how),
                                    outcome.message, told);
    }
    case FirmwareUpgrade::Result::Refused:
        // Refused with a message: the image; without: another run or exchange under way.
        return told ? ProcedureOutcome::of(ProcedureOutcome::Kind::BadInput, outcome.message, true)
                    : busy();
    case FirmwareUpgrade::Result::Cancelled:
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Cancelled,
                                    PedalMessages::firmwareStoppedClosing());
    }
    return ProcedureOutcome::of(ProcedureOutcome::Kind::DriverFailed, outcome.message, told);
}

} // namespace gravoc
