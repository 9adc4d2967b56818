// Stepping through a set list on the pedal, each step confirmed by the pedal's record.

#include "setlist/SetListPlayer.h"

#include "context/EditorContext.h"
#include "base/DebugLog.h"
#include "device/DeviceInformation.h"
#include "parameters/FXsettingsWindow.h"
#include "presets/PresetController.h"
#include "procedures/PedalProcedures.h"
#include "widgets/StatusLine.h"

#include <QTimer>

#include <algorithm>

namespace gravoc {

SetListPlayer::SetListPlayer(EditorContext& context, PresetController& presets, StatusLine& status,
                             QObject* parent)
    : QObject(parent), m_context(context), m_presets(presets), m_status(status)
{
}

void SetListPlayer::setList(const SetList& list, const QString& title)
{
    ++m_generation;
    m_list = list;
    m_title = title;
    m_target = -1;
    m_sent = -1;
    setState(StepState::Ready, list.entries.isEmpty()
                                   ? QStringLiteral("The set list holds no preset")
                                   : QStringLiteral("Nothing sent yet"));
}

void SetListPlayer::editList(const SetList& list, const QString& title)
{
    m_list = list;
    m_title = title;
    const int last = int(list.entries.size()) - 1;
    m_target = std::min(m_target, last);
    m_sent = std::min(m_sent, last);
    if (list.entries.isEmpty())
        setState(StepState::Ready, QStringLiteral("The set list holds no preset"));
    else
        emit changed();
}

void SetListPlayer::stepForward()
{
    if (m_target + 1 < m_list.entries.size())
        stepTo(m_target + 1);
}

void SetListPlayer::stepBack()
{
    if (m_target > 0)
        stepTo(m_target - 1);
}

void SetListPlayer::stepTo(int index)
{
    if (m_list.entries.isEmpty())
        return;
    const int target = std::clamp(index, 0, int(m_list.entries.size()) - 1);
    // Asked for the sound already sent: it goes again, as a player asks who heard it wrong.
    if (target == m_target && !m_running)
        m_sent = -1;
    m_target = target;
    emit changed();
    // A step under way sends the latest target when it ends.
    if (!m_running)
        run();
}

void SetListPlayer::sendAgain()
{
    // Before the first step there is nothing to send again: the first sound goes.
    if (m_target < 0) {
        stepTo(0);
        return;
    }
    m_sent = -1;
    emit changed();
    if (!m_running)
        run();
}

void SetListPlayer::run()
{
    if (!m_running) {
        m_running = true;
        emit stepRunningChanged(true);
    }
    const int generation = m_generation;
    while (generation == m_generation && m_target >= 0 && m_target != m_sent) {
        PedalProcedures& pedal = m_context.pedal();
        if (pedal.isBusy()) {
            // Another exchange holds the pedal (a Request, say): the step follows its end. The
            // keys still move the target meanwhile.
            setState(StepState::Sending, QStringLiteral("Waiting for the pedal\u2026"));
            if (!m_waitingForPedal) {
                m_waitingForPedal = true;
                m_waitForPedal =
                    connect(&pedal, &PedalProcedures::busyChanged, this, [this](bool busy) {
                        if (busy)
                            return;
                        disconnect(m_waitForPedal);
                        // After the exchange has wound down, not inside
                        // its last signal.
                        QTimer::singleShot(0, this, [this] {
                            m_waitingForPedal = false;
                            run();
                        });
                    });
            }
            return;
        }
        const int index = m_target;
        m_sent = index;
        runStep(index);
    }
    m_running = false;
    emit stepRunningChanged(false);
    emit changed();
}

void SetListPlayer::runStep(int index)
{
    const SetListEntry entry = m_list.entries.at(index);
    const QString step = QStringLiteral("Step %1 (%2)").arg(QString::number(index + 1), entry.name);
    setState(StepState::Sending, QStringLiteral("Sending\u2026"));
    // Why live messages cannot go out now is known before the preset is applied: the dials then
    // show it, and the pedal has nothing of it.
    const std::optional<QString> blocked =
        m_context.pedal().liveMessagesBlocked(m_context.parameters);
    m_presets.applyPresetValues(entry.values, entry.name);
    if (blocked) {
        setState(StepState::NotSent, QStringLiteral("Not sent: %1").arg(*blocked));
        m_context.log.PrintToConsole(
            QStringLiteral("Set list: %1 not sent: %2").arg(step, *blocked));
        m_status.show(QStringLiteral("Set list: step %1 not sent").arg(index + 1), m_words);
        return;
    }
    // The pedal's own record is the proof: what it holds now, whatever went out.
    DeviceInformation information;
    const ProcedureOutcome outcome = m_context.pedal().request(&information);
    if (!outcome.done()) {
        const QString why = outcome.message.isEmpty()
                                ? QStringLiteral("the pedal's record could not be read")
                                : outcome.message;
        setState(StepState::NotConfirmed, QStringLiteral("Not confirmed: %1").arg(why));
        m_context.log.PrintToConsole(
            QStringLiteral("Set list: %1 not confirmed: %2").arg(step, why));
        m_status.show(QStringLiteral("Set list: step %1 not confirmed").arg(index + 1), m_words);
        return;
    }
    // The dials mark each value the pedal holds otherwise than they show.
    const bool unlocked = m_formFXsettings && m_formFXsettings->allParametersEnabled;
    if (m_formFXsettings) {
        m_formFXsettings->knownPedalValues().reported(information.fields.values);
        m_formFXsettings->refreshMarks();
    }
    const QStringList differ = stepNotConfirmed(entry.values, information.fields.values, unlocked);
    if (differ.isEmpty()) {
        setState(StepState::Confirmed, QStringLiteral("Confirmed by the pedal"));
        m_context.log.PrintToConsole(
            QStringLiteral("Set list: %1 confirmed by the pedal").arg(step));
        m_status.show(QStringLiteral("Set list: step %1 confirmed").arg(index + 1));
        return;
    }
    setState(StepState::NotConfirmed,
             QStringLiteral("Not confirmed: %1").arg(differ.join(QStringLiteral("; "))));
    m_context.log.PrintToConsole(QStringLiteral("Set list: %1 not confirmed: %2")
                                     .arg(step, differ.join(QStringLiteral("; "))));
    m_status.show(QStringLiteral("Set list: step %1 not confirmed").arg(index + 1),
                  differ.join(QLatin1Char('\n')));
}

void SetListPlayer::setState(StepState state, const QString& words)
{
    m_state = state;
    m_words = words;
    emit changed();
}

} // namespace gravoc
