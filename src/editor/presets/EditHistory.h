#pragma once

#include "presets/PresetFiles.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <optional>

namespace gravoc {

// The undo history of the parameter values: dial turns, pitch rows, typed values and loaded
// presets. Each step holds the fifteen values before and after it; undoing or redoing a step
// hands the other set to `apply`, which sets the controls and sends the live messages a turn
// sends. A Request clears it: what the pedal reported is the new starting point.
class EditHistory : public QObject {
    Q_OBJECT
public:
    using Apply = std::function<void(const PresetValues&)>;
    explicit EditHistory(QObject* parent = nullptr);
    // The stack says nothing as it goes: the menu items that follow it may be gone already.
    ~EditHistory() override { m_stack.blockSignals(true); }

    void setApply(Apply apply) { m_apply = std::move(apply); }
    QUndoStack& stack() { return m_stack; }

    // A change already made and sent. Consecutive changes of the same parameter within
    // MergeWindowMs make one step (a turn of a dial sends a value for every degree). parameter is
    // -1 for a change of several values (a preset), which never merges.
    void changed(int parameter, const QString& text, const PresetValues& before,
                 const PresetValues& after);
    void clear()
    {
        m_joinTo = nullptr;
        m_stack.clear();
    }
    // The next change of one value joins the step now on top (a compare's start) as one step,
    // named `format` with the change's name for %1: one Undo takes both back. Any other step, an
    // undo or a redo lets the top step go without a join.
    void joinNextChange(const QString& format);
    // The values before the last step done (the one Undo would take back), when its text is
    // `text`; nothing otherwise.
    std::optional<PresetValues> lastStepStart(const QString& text) const;
    // True while a step is being undone or redone: the changes it makes are not steps of their
    // own.
    bool isReplaying() const { return m_replaying; }

    static constexpr int MergeWindowMs = 700;

signals:
    // A change joined the step it was held for, just before valuesChanged.
    void changeJoined();
    // The values changed by a new step or by an undo or redo.
    void valuesChanged();
    // An undo or redo is over: the stack stands at its new place.
    void replayed();

private:
    friend class ValuesStep;
    void replay(const PresetValues& values);

    QUndoStack m_stack;
    Apply m_apply;
    bool m_replaying = false;
    // An undo that only takes a step off the stack: its values are replaced at once.
    bool m_quiet = false;
    // An undo or redo applied its values; replayed follows once the stack has moved.
    bool m_replayed = false;
    const QUndoCommand* m_joinTo = nullptr;
    QString m_joinFormat;
};

} // namespace gravoc
