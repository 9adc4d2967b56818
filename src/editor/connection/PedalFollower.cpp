// Following the pedal's own knobs: a quiet read once a second while the editor is idle.

#include "connection/PedalFollower.h"

#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "connection/ConnectionController.h"
#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "device/Pacer.h"
#include "parameters/FXsettingsWindow.h"
#include "preferences/RememberedChoice.h"
#include "presets/PresetFiles.h"
#include "procedures/PedalProcedures.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace gravoc {

PedalFollower::PedalFollower(EditorContext& context, ConnectionController& connection,
                             StatusLine& status, QObject* parent)
    : QObject(parent), m_context(context), m_connection(connection), m_status(status)
{
    m_enabled = savedChoice(m_context.documentsFolder);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { runGuarded(m_context.prompts, [this] { tick(); }); });
    // A live message that goes out while a read waits may not be in the record it brings: that
    // record says nothing sure of the pedal.
    connect(&m_context.pedal(), &PedalProcedures::liveParameterSent, this, [this] {
        if (m_reading)
            m_disturbed = true;
    });
    // A Request reads the pedal as a whole: following goes on from there.
    connect(&m_connection, &ConnectionController::informationRead, this,
            [this] { m_paused = false; });
    connect(&m_connection, &ConnectionController::wentOffLine, this, [this] { m_paused = false; });
    qApp->installEventFilter(this);
}

PedalFollower::~PedalFollower()
{
    qApp->removeEventFilter(this);
}

void PedalFollower::setMenuItem(QAction* item)
{
    m_menuItem = item;
    item->setCheckable(true);
    item->setChecked(m_enabled);
    connectGuarded(item, &QAction::triggered, this, m_context.prompts,
                   [this] { menuFollowClick(); });
}

void PedalFollower::menuFollowClick()
{
    if (!m_menuItem)
        return;
    m_enabled = m_menuItem->isChecked();
    QString reason;
    if (!rememberChoice(filePath(m_context.documentsFolder), m_enabled, &reason))
        throw EditorError(QStringLiteral("The choice of Follow the Pedal could not be remembered "
                                         "in %1: %2")
                              .arg(QLatin1String(FileName), reason));
}

QString PedalFollower::filePath(const QString& documentsFolder)
{
    return rememberedChoicePath(documentsFolder, FileName);
}

bool PedalFollower::savedChoice(const QString& documentsFolder)
{
    return gravoc::savedChoice(filePath(documentsFolder), true);
}

void PedalFollower::addBusyCheck(std::function<bool()> busy)
{
    m_busyChecks.append(std::move(busy));
}

void PedalFollower::noteInput()
{
    m_lastInputMs = m_context.pacer.nowMs();
    if (m_reading)
        m_disturbed = true;
}

bool PedalFollower::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        m_buttonHeld = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        noteInput();
        break;
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton)
            noteInput();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        noteInput();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool PedalFollower::mayRead() const
{
    if (!m_enabled || m_paused || m_reading || !m_settings)
        return false;
    const PedalProcedures& pedal = m_context.pedal();
    const CommandState& state = m_connection.state();
    // Normal mode, a record read on this connection, and no upgrade done on it (its first
    // Request may offer the kept settings back).
    if (!pedal.isConnected() || pedal.upgradeMode() || state.link != PedalLink::Effect ||
        !state.informationRead || state.busy || pedal.isBusy())
        return false;
    if (m_buttonHeld || m_context.pacer.nowMs() - m_lastInputMs < IdleMs)
        return false;
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    for (const std::function<bool()>& busy : m_busyChecks) {
        if (busy())
            return false;
    }
    return true;
}

PedalValues PedalFollower::knownValues(const DeviceInformation& information) const
{
    PedalValues known = information.fields.values;
    for (int n = 0; n < ParameterCount; ++n)
        known[std::size_t(n)] =
            m_settings->knownPedalValues().value(n).value_or(m_settings->reportedValues[n]);
    return known;
}

bool PedalFollower::tick()
{
    if (!mayRead())
        return false;
    ++m_reads;
    m_disturbed = false;
    // Its lines are worth keeping only when the read finds something.
    m_context.log.holdLines();
    DeviceInformation information;
    ProcedureOutcome outcome;
    {
        const QScopedValueRollback<bool> reading(m_reading, true);
        try {
            outcome = m_context.pedal().request(&information);
        } catch (...) {
            // A read that ends in an error thrown through here shows its lines after all.
            m_context.log.releaseHeld(true);
            throw;
        }
    }
    if (!outcome.done()) {
        // Told as a Request's failure is told (the procedure has shown it), once.
        m_context.log.releaseHeld(true);
        // A pedal that went away is told by the connection, in its own words.
        if (outcome.kind == ProcedureOutcome::Kind::Disconnected ||
            !m_context.pedal().isConnected())
            return true;
        m_paused = true;
        m_status.showFitting({QStringLiteral("Follow the Pedal paused: no record read"),
                              QStringLiteral("Follow paused")},
                             outcome.message + QStringLiteral("\nRequest reads the pedal and "
                                                              "follows it again."));
        return true;
    }
    // The pedal runs another effect, or other firmware: a Request reads it as a whole.
    const DeviceInformation* last =
        m_connection.information() ? &*m_connection.information() : nullptr;
    if (last && (last->fields.effectNumber != information.fields.effectNumber ||
                 last->fields.firmwareVersion != information.fields.firmwareVersion ||
                 last->fields.algorithmVersion != information.fields.algorithmVersion)) {
        m_context.log.releaseHeld(true);
        m_paused = true;
        m_status.showFitting({QStringLiteral("Pedal changed its effect: Request reads it"),
                              QStringLiteral("Pedal changed effect")});
        return true;
    }
    if (m_disturbed) {
        // What the player did meanwhile is newer than this record.
        m_context.log.releaseHeld(true);
        return true;
    }
    const QList<PedalChange> changes =
        pedalChanges(knownValues(information), information.fields.values);
    m_context.log.releaseHeld(!changes.isEmpty());
    if (!changes.isEmpty()) {
        showChanges(changes);
        m_context.log.PrintToConsole(QStringLiteral("Followed the pedal: ") +
                                     pedalChangesText(changes).mid(7));
    }
    m_connection.followedRecord(information);
    emit followed(information, changes);
    return true;
}

void PedalFollower::showChanges(const QList<PedalChange>& changes)
{
    QStringList lines;
    for (const PedalChange& change : changes) {
        m_context.parameters.setValue(change.index, change.after);
        m_settings->knownPedalValues().sent(change.index, change.after);
        m_settings->reportedValues[std::size_t(change.index)] = change.after;
        lines.append(change.text());
    }
    // The dials show the pedal's values; nothing goes back to it.
    m_settings->ShowParameterObjects();
    m_settings->refreshMarks();
    // The whole news when the designed label holds it, else shorter forms of it; the tooltip
    // always has it whole, one value a line.
    QStringList forms{pedalChangesText(changes)};
    const PedalChange& first = changes.first();
    if (changes.size() == 1)
        forms << QStringLiteral("Pedal: %1 %2\u2192%3")
                     .arg(first.name(), first.beforeText(), first.afterText())
              << QStringLiteral("Pedal: %1 \u2192 %2").arg(first.name(), first.afterText());
    else
        forms << QStringLiteral("Pedal: %1 \u2192 %2, %3 more")
                     .arg(first.name(), first.afterText())
                     .arg(changes.size() - 1)
              << QStringLiteral("Pedal: %1 values moved").arg(changes.size());
    forms << QStringLiteral("Pedal: values moved");
    m_status.showFitting(forms, lines.join(QLatin1Char('\n')));
}

} // namespace gravoc
