#pragma once

#include "presets/SetList.h"

#include <QObject>
#include <QString>

namespace gravoc {

struct EditorContext;
class PresetController;
class StatusLine;
class TformFXsettings;

// Steps through a set list on the pedal. Each step sends the preset's values as a loaded preset
// sends them (PresetController::applyPresetValues, under the one rule of what a message may set)
// and then reads the pedal's record: the step is confirmed when the pedal reports every value the
// rule lets a message set as the preset holds it (stepNotConfirmed). A step that is not confirmed
// says so at once, in words.
//
// A step never holds up the next key. While one runs (its read of the record lets the window
// handle keys), further steps only move the target; when it ends, the latest target is sent and
// confirmed in turn, so a player who steps twice quickly ends on the second sound, confirmed. A
// step asked for while another exchange with the pedal runs waits for its end.
class SetListPlayer : public QObject {
    Q_OBJECT
public:
    enum class StepState {
        Ready,        // nothing sent yet
        Sending,      // the step (or the wait for the pedal before it) runs
        Confirmed,    // the pedal's record holds the preset
        NotConfirmed, // the record holds something else, or could not be read
        NotSent,      // live messages could not go out (no pedal, no effect open)
    };

    SetListPlayer(EditorContext& context, PresetController& presets, StatusLine& status,
                  QObject* parent = nullptr);

    void setSettingsWindow(TformFXsettings* settings) { m_formFXsettings = settings; }

    // A new list to play: nothing of it is sent until the first step. A step under way ends as
    // it is; none follows from the list it was of.
    void setList(const SetList& list, const QString& title);
    // The same list, edited: the step shown stays where it is (the last preset when the list got
    // shorter), and nothing is sent.
    void editList(const SetList& list, const QString& title);
    const SetList& list() const { return m_list; }
    QString title() const { return m_title; }

    // The step the window shows: the one last asked for (-1 before the first).
    int shownIndex() const { return m_target; }
    StepState state() const { return m_state; }
    // What the state says, in words: "Confirmed by the pedal", "Not confirmed: Input Level: the
    // pedal has 0, the preset 512", "Not sent: not connected".
    QString stateWords() const { return m_words; }
    // True while a step sends or reads the pedal, or waits to: what follows the pedal keeps off
    // the line meanwhile.
    bool stepRunning() const { return m_running; }

    void stepForward();
    void stepBack();
    // Steps to that preset (clamped to the list), or sends it again when it is the one shown.
    void stepTo(int index);
    // The preset shown, sent and confirmed again (the first one before any step).
    void sendAgain();

signals:
    // What the window shows changed: the step, its state or its words.
    void changed();
    void stepRunningChanged(bool running);

private:
    // Runs steps until the one sent is the latest asked for.
    void run();
    // Sends one preset and reads the record.
    void runStep(int index);
    void setState(StepState state, const QString& words);

    EditorContext& m_context;
    PresetController& m_presets;
    StatusLine& m_status;
    TformFXsettings* m_formFXsettings = nullptr;
    SetList m_list;
    QString m_title;
    int m_target = -1;
    // The step the last run sent; -1 when none, or when the target must be sent again.
    int m_sent = -1;
    bool m_running = false;
    bool m_waitingForPedal = false;
    // While waiting: the end of the other exchange, which resumes the run.
    QMetaObject::Connection m_waitForPedal;
    // Bumped by setList: a run of another list stops at its next turn.
    int m_generation = 0;
    StepState m_state = StepState::Ready;
    QString m_words;
};

} // namespace gravoc
