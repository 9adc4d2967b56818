// The main window's algorithm upload: the "Upload Selected" button and the timer that turns the
// status label to "Upload Failed" while the pedal keeps silent after the image went out.

#include "algorithms/AlgorithmUpload.h"
#include "algorithms/EffectLibrary.h"
#include "app/MainWindow.h"
#include "base/DebugLog.h"
#include "base/Prompts.h"
#include "base/StandInImage.h"
#include "device/Connection.h"

#include <QLabel>
#include <QTimer>

namespace gravoc {

namespace {

const QString UploadFailed = QStringLiteral("Upload Failed");
constexpr const char* NoEffectChosen = "Choose an effect in the list first.";

} // namespace

void TformMain::btnUploadClick()
{
    Connection& connection = m_context.connection;
    // A click while another exchange waits is refused (and logged) before anything is asked.
    if (connection.isBusy()) {
        Connection::Exchange refused(connection);
        return;
    }
    if (m_context.effects.selectedEffectName.isEmpty()) {
        UploadCheckTimer->stop();
        m_context.log.PrintToConsole(QString::fromLatin1(NoEffectChosen));
        m_context.prompts.showMessage(QString::fromLatin1(NoEffectChosen));
        return;
    }
    if (!m_context.prompts.askYesNo(QStringLiteral("Upload the selected algorithm?")))
        return;

    // What needs no pedal comes first: the image, and every question about it. The wait for the
    // pedal (the busy commands, its status line and the 5-second timer) starts only when the
    // image goes out, so that no question is left open while the editor counts the pedal silent.
    AlgorithmUpload upload(m_context.connection, m_context.link, m_context.log, m_context.prompts);
    AlgorithmUpload::Image image;
    try {
        image = upload.loadSelectedImage(m_context.effects);
    } catch (...) {
        // A missing resource: its error is shown by the general handler.
        lblStatus->setText(UploadFailed);
        UploadCheckTimer->stop();
        throw;
    }
    // A stand-in goes to a real pedal only when the user says so; the default answer is No.
    if (!m_context.standInAllowed && isStandInHexText(image.text) &&
        !m_context.prompts.askYesNo(
            QStringLiteral("The algorithm image %1 is a stand-in, not the maker's algorithm. A "
                           "pedal given it will not run the effect and may make loud noise.\n\n"
                           "Upload it anyway?")
                .arg(image.resourceName))) {
        m_context.log.PrintToConsole(
            QStringLiteral("Upload cancelled: the algorithm image %1 is a stand-in.")
                .arg(image.resourceName));
        UploadCheckTimer->stop();
        return;
    }
    if (const QString refusal = AlgorithmUpload::refusal(image); !refusal.isEmpty()) {
        m_context.log.PrintToConsole(refusal);
        m_context.prompts.showMessage(refusal);
        lblStatus->setText(UploadFailed);
        UploadCheckTimer->stop();
        return;
    }

    // The whole upload is one exchange: a click while it waits is refused, as is any other
    // exchange with the pedal.
    Connection::Exchange exchange(connection);
    if (!exchange)
        return;
    if (!upload.send(image)) {
        lblStatus->setText(UploadFailed);
        UploadCheckTimer->stop();
        return;
    }
    // Until the answer is read the timer turns the label to "Upload Failed" every 5 seconds; an
    // upload whose wait ends on a failed queue query leaves it running.
    UploadCheckTimer->start();
    lblStatus->setText(QStringLiteral("Uploading..."));

    switch (upload.waitForAnswer()) {
    case WaitOutcome::Received:
        break;
    case WaitOutcome::TimedOut:
    case WaitOutcome::Disconnected: // the pedal went away; the disconnection is told on its own
        lblStatus->setText(UploadFailed);
        UploadCheckTimer->stop();
        return;
    case WaitOutcome::QueueFailed: // shown by the device link; the timer will say the rest
    case WaitOutcome::Cancelled:   // the editor is closing
        return;
    }

    if (!upload.readAnswer([this](const QString& text) { lblStatus->setText(text); }))
        lblStatus->setText(UploadFailed); // the pedal went away during the reads
    UploadCheckTimer->stop();
}

void TformMain::UploadCheckTimerTimer()
{
    lblStatus->setText(UploadFailed);
}

} // namespace gravoc
