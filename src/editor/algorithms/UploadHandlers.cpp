// The main window's algorithm upload: the "Upload Selected" button and the timer that turns the
// status label to "Upload Failed" while the pedal keeps silent after the image went out.

#include "algorithms/EffectLibrary.h"
#include "app/MainWindow.h"
#include "base/Prompts.h"
#include "base/PedalMessages.h"
#include "procedures/PedalProcedures.h"

#include <QLabel>
#include <QTimer>

namespace gravoc {

void TformMain::btnUploadClick()
{
    using Kind = ProcedureOutcome::Kind;
    PedalProcedures& pedal = m_context.pedal();
    Prompts& prompts = m_context.prompts;
    const ProcedureOutcome choice = pedal.checkUploadChoice(m_context.effects.selectedEffectName);
    if (choice.kind == Kind::BadInput)
        UploadCheckTimer->stop();
    if (!choice.done())
        return;
    if (!prompts.askYesNo(PedalMessages::uploadQuestion()))
        return;

    // What needs no pedal comes first: the image, and every question about it. The wait for the
    // pedal (the busy commands, its status line and the 5-second timer) starts only when the
    // image goes out, so that no question is left open while the editor counts the pedal silent.
    AlgorithmUpload::Image image;
    try {
        image = pedal.loadAlgorithmImage(m_context.effects);
    } catch (...) {
        // A missing resource: its error is shown by the general handler.
        lblStatus->setText(PedalMessages::uploadFailed());
        UploadCheckTimer->stop();
        throw;
    }
    // A stand-in goes to a real pedal only when the user says so; the default answer is No.
    const bool standInAccepted =
        m_context.standInAllowed || !PedalProcedures::isStandIn(image) ||
        prompts.askYesNo(PedalMessages::standInUploadQuestion(image.resourceName));

    PedalProcedures::UploadProgress progress;
    bool sent = false;
    // Until the answer is read the timer turns the label to "Upload Failed" every 5 seconds; an
    // upload whose wait ends on a failed queue query leaves it running.
    progress.sent = [this, &sent] {
        sent = true;
        UploadCheckTimer->start();
        lblStatus->setText(PedalMessages::uploading());
    };
    progress.answer = [this](const QString& text) { lblStatus->setText(text); };
    switch (pedal.uploadAlgorithm(image, standInAccepted, progress).kind) {
    case Kind::Busy:         // a click while another exchange waits
    case Kind::DriverFailed: // shown by the device link; the timer will say the rest
        return;
    case Kind::Cancelled:
        if (sent) // the editor is closing
            return;
        break;               // a stand-in not accepted
    case Kind::BadInput:     // the image cannot go out; the user has been told why
    case Kind::NoAnswer:     // told by the procedure
    case Kind::Disconnected: // the pedal went away; the disconnection is told on its own
    case Kind::NoPedal:
        lblStatus->setText(PedalMessages::uploadFailed());
        break;
    case Kind::Done:
    case Kind::Refused: // the pedal's answer, shown as it came
        break;
    }
    UploadCheckTimer->stop();
}

void TformMain::UploadCheckTimerTimer()
{
    lblStatus->setText(PedalMessages::uploadFailed());
}

} // namespace gravoc
