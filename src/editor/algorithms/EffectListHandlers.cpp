// The main window's effect list: filling it, clicking an effect, the arrow keys, and the hidden
// "Open FX" button.

#include "algorithms/EffectLibrary.h"
#include "app/MainWindow.h"
#include "base/DebugLog.h"
#include "parameters/FXsettingsWindow.h"
#include "procedures/PedalProcedures.h"
#include "widgets/WindowPlacement.h"

#include <QListWidget>
#include <QPushButton>

namespace gravoc {

namespace {

// The entry that is selected, or -1.
int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

} // namespace

void TformMain::FillEffectList()
{
    for (const QString& line : m_context.effects.resourceLines)
        lstEffects->addItem(line);
}

void TformMain::effetto_cliccato(QListWidgetItem* item)
{
    EffectLibrary& effects = m_context.effects;
    m_context.log.PrintToConsole(QStringLiteral("efx index :%1").arg(lstEffects->row(item)));
    effects.selectedEffectName = item->text();
    m_context.log.PrintToConsole(QStringLiteral("selected effect name: ") +
                                 effects.selectedEffectName);
    if (!effects.selectedEffectName.isEmpty())
        btnGetFXInfo->setEnabled(true);
    if (!m_formFXsettings)
        return;
    // Every click reopens the settings window, so it reloads the effect's algorithm.
    if (m_formFXsettings->isVisible())
        m_formFXsettings->close();
    placeWindowOnScreen(
        m_formFXsettings,
        QPoint(frameGeometry().left() + frameGeometry().width(), frameGeometry().top()), this);
    m_formFXsettings->show();
    // The effect's algorithm could not be loaded: the error has been shown, and the window does
    // not stay open under the name of an effect it cannot edit.
    if (m_formFXsettings->formShowFailed) {
        m_formFXsettings->hide();
        return;
    }
    m_formFXsettings->setWindowTitle(effects.selectedEffectName);
    SetSettingsControlsEnabled(m_context.pedal().isConnected());
    EnablePresetCommands();
}

void TformMain::move_up_or_down(int key)
{
    const int row = selectedRow(lstEffects);
    if (key == Qt::Key_Up) {
        m_context.log.PrintToConsole(QStringLiteral("arrow up pressed"));
        if (row > 0)
            lstEffects->setCurrentRow(row - 1);
    } else if (key == Qt::Key_Down) {
        m_context.log.PrintToConsole(QStringLiteral("arrow down pressed"));
        if (row < lstEffects->count() - 1)
            lstEffects->setCurrentRow(row + 1);
    }
}

void TformMain::btnOpenEffectClick()
{
    // Asks the pedal which effect it runs; what it answers is not read.
    if (m_context.pedal().askRunningEffect().kind == ProcedureOutcome::Kind::Busy)
        return;
    btnOpenEffect->setEnabled(true);
    m_context.effects.LoadResourceLines(QStringLiteral("effect_list"));
}

} // namespace gravoc
