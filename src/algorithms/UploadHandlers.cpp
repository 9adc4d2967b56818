// The main window's algorithm upload: the "Upload Selected" button and the timer that turns the
// status label to "Upload Failed" while the pedal keeps silent.

#include "algorithms/AlgorithmUpload.h"
#include "algorithms/EffectLibrary.h"
#include "app/MainWindow.h"
#include "core/DebugLog.h"
#include "core/Prompts.h"
#include "core/StandInImage.h"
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
    // The whole upload is one exchange: a click while it waits is refused, as is any other
    // exchange with the pedal.
    Connection::Exchange exchange(connection);
    if (!exchange)
        return;

    // Until the answer is read the timer turns the label to "Upload Failed" every 5 seconds; an
    // upload that stops early (missing resource, failed queue query) leaves it running.
    UploadCheckTimer->start();
    AlgorithmUpload upload(m_context.connection, m_context.link, m_context.log, m_context.prompts);

    const AlgorithmUpload::Image image = upload.loadSelectedImage(m_context.effects);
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
    if (!upload.send(image)) {
        lblStatus->setText(UploadFailed);
        UploadCheckTimer->stop();
        return;
    }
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

    upload.readAnswer([this](const QString& text) { lblStatus->setText(text); });
    UploadCheckTimer->stop();
}

void TformMain::UploadCheckTimerTimer()
{
    lblStatus->setText(UploadFailed);
}

} // namespace gravoc
