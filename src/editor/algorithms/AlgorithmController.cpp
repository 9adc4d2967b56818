// The effect list (filling it, clicking an effect, the arrow keys, the hidden "Open FX" button),
// the algorithm upload and File > "Load IR".

#include "algorithms/AlgorithmController.h"

#include "algorithms/EffectLibrary.h"
#include "base/DebugLog.h"
#include "base/PedalMessages.h"
#include "base/Prompts.h"
#include "context/EditorContext.h"
#include "irloader/ImpulseResponseLoader.h"
#include "parameters/FXsettingsWindow.h"
#include "procedures/PedalProcedures.h"
#include "widgets/StatusLine.h"
#include "widgets/WindowPlacement.h"

#include <QListWidget>
#include <QTimer>

namespace gravoc {

namespace {

// The entry that is selected, or -1.
int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

} // namespace

AlgorithmController::AlgorithmController(EditorContext& context, const Controls& controls,
                                         QWidget* mainWindow)
    : QObject(mainWindow), m_context(context), m_ui(controls), m_mainWindow(mainWindow)
{
}

void AlgorithmController::FillEffectList()
{
    for (const QString& line : m_context.effects.resourceLines)
        m_ui.lstEffects->addItem(line);
}

void AlgorithmController::effetto_cliccato(QListWidgetItem* item)
{
    EffectLibrary& effects = m_context.effects;
    m_context.log.PrintToConsole(QStringLiteral("efx index :%1").arg(m_ui.lstEffects->row(item)));
    effects.selectedEffectName = item->text();
    m_context.log.PrintToConsole(QStringLiteral("selected effect name: ") +
                                 effects.selectedEffectName);
    if (!effects.selectedEffectName.isEmpty())
        emit effectChosen();
    if (!m_formFXsettings)
        return;
    // Every click reopens the settings window, so it reloads the effect's algorithm.
    if (m_formFXsettings->isVisible())
        m_formFXsettings->close();
    placeWindowOnScreen(
        m_formFXsettings,
        QPoint(m_mainWindow->frameGeometry().left() + m_mainWindow->frameGeometry().width(),
               m_mainWindow->frameGeometry().top()),
        m_mainWindow);
    m_formFXsettings->show();
    // The effect's algorithm could not be loaded: the error has been shown, and the window does
    // not stay open under the name of an effect it cannot edit.
    if (m_formFXsettings->formShowFailed) {
        m_formFXsettings->hide();
        return;
    }
    m_formFXsettings->setWindowTitle(effects.selectedEffectName);
    // The window's controls and the preset commands follow.
    emit effectOpened();
}

void AlgorithmController::move_up_or_down(int key)
{
    const int row = selectedRow(m_ui.lstEffects);
    if (key == Qt::Key_Up) {
        m_context.log.PrintToConsole(QStringLiteral("arrow up pressed"));
        if (row > 0)
            m_ui.lstEffects->setCurrentRow(row - 1);
    } else if (key == Qt::Key_Down) {
        m_context.log.PrintToConsole(QStringLiteral("arrow down pressed"));
        if (row < m_ui.lstEffects->count() - 1)
            m_ui.lstEffects->setCurrentRow(row + 1);
    }
}

void AlgorithmController::btnOpenEffectClick()
{
    // Asks the pedal which effect it runs; what it answers is not read.
    if (m_context.pedal().askRunningEffect().kind == ProcedureOutcome::Kind::Busy)
        return;
    m_context.effects.LoadResourceLines(QStringLiteral("effect_list"));
}

void AlgorithmController::btnUploadClick()
{
    using Kind = ProcedureOutcome::Kind;
    PedalProcedures& pedal = m_context.pedal();
    Prompts& prompts = m_context.prompts;
    const ProcedureOutcome choice = pedal.checkUploadChoice(m_context.effects.selectedEffectName);
    if (choice.kind == Kind::BadInput)
        m_ui.UploadCheckTimer->stop();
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
        m_ui.status->showAsIs(PedalMessages::uploadFailed());
        m_ui.UploadCheckTimer->stop();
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
        m_ui.UploadCheckTimer->start();
        m_ui.status->showAsIs(PedalMessages::uploading());
    };
    progress.answer = [this](const QString& text) { m_ui.status->showAsIs(text); };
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
        m_ui.status->showAsIs(PedalMessages::uploadFailed());
        break;
    case Kind::Done:
    case Kind::Refused: // the pedal's answer, shown as it came
        break;
    }
    m_ui.UploadCheckTimer->stop();
}

void AlgorithmController::UploadCheckTimerTimer()
{
    m_ui.status->showAsIs(PedalMessages::uploadFailed());
}

void AlgorithmController::menuLoadIRClick()
{
    LoadImpulseResponse();
}

void AlgorithmController::LoadImpulseResponse()
{
    const QString path = m_context.prompts.openFileName(
        QString(), QString(), QString::fromLatin1(ImpulseResponseLoader::DialogFilter));
    if (path.isEmpty())
        return;
    ImpulseResponseLoader loader(m_context.log, m_context.prompts, m_context.effects);
    loader.load(path, irAlgorithmText);
}

} // namespace gravoc
