#include "presets/EditHistory.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QUndoCommand>

#include <utility>

namespace gravoc {

class ValuesStep : public QUndoCommand {
public:
    ValuesStep(EditHistory& history, int parameter, const QString& text, const PresetValues& before,
               const PresetValues& after)
        : QUndoCommand(text), m_history(history), m_parameter(parameter), m_before(before),
          m_after(after)
    {
        m_age.start();
    }

    int id() const override { return m_parameter; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const ValuesStep*>(other);
        if (m_parameter < 0 || next->m_parameter != m_parameter || next->m_joined ||
            m_age.elapsed() > EditHistory::MergeWindowMs)
            return false;
        m_after = next->m_after;
        m_age.restart();
        return true;
    }
    void undo() override { m_history.replay(m_before); }
    const PresetValues& before() const { return m_before; }
    // A step that took the place of a held step starts where it did: it never merges into the
    // step before (a change of the same value made before the compare).
    void setJoined() { m_joined = true; }
    void redo() override
    {
        // The change was made and sent before it became a step.
        if (m_done)
            m_history.replay(m_after);
        m_done = true;
    }

private:
    EditHistory& m_history;
    int m_parameter;
    PresetValues m_before;
    PresetValues m_after;
    QElapsedTimer m_age;
    bool m_done = false;
    bool m_joined = false;
};

EditHistory::EditHistory(QObject* parent) : QObject(parent)
{
    // The stack moves its place only after the step's undo or redo has run.
    connect(&m_stack, &QUndoStack::indexChanged, this, [this] {
        if (std::exchange(m_replayed, false))
            emit replayed();
    });
}

void EditHistory::changed(int parameter, const QString& text, const PresetValues& before,
                          const PresetValues& after)
{
    if (m_replaying || before == after)
        return;
    const QUndoCommand* joinTo = std::exchange(m_joinTo, nullptr);
    const int top = m_stack.count() - 1;
    if (joinTo && parameter >= 0 && m_stack.index() == m_stack.count() && top >= 0 &&
        m_stack.command(top) == joinTo) {
        // The held step comes off without its values being applied, and one step from its start
        // to this change takes its place.
        const PresetValues start = static_cast<const ValuesStep*>(joinTo)->before();
        {
            const QScopedValueRollback<bool> quiet(m_quiet, true);
            m_stack.undo();
        }
        auto* joined = new ValuesStep(*this, parameter, m_joinFormat.arg(text), start, after);
        joined->setJoined();
        m_stack.push(joined);
        emit changeJoined();
        emit valuesChanged();
        return;
    }
    m_stack.push(new ValuesStep(*this, parameter, text, before, after));
    emit valuesChanged();
}

std::optional<PresetValues> EditHistory::lastStepStart(const QString& text) const
{
    const int last = m_stack.index() - 1;
    if (last < 0 || m_stack.text(last) != text)
        return std::nullopt;
    return static_cast<const ValuesStep*>(m_stack.command(last))->before();
}

void EditHistory::joinNextChange(const QString& format)
{
    const int top = m_stack.count() - 1;
    m_joinTo = top >= 0 && m_stack.index() == m_stack.count() ? m_stack.command(top) : nullptr;
    m_joinFormat = format;
}

void EditHistory::replay(const PresetValues& values)
{
    if (m_quiet)
        return;
    m_joinTo = nullptr;
    const QScopedValueRollback<bool> replaying(m_replaying, true);
    if (m_apply)
        m_apply(values);
    m_replayed = true;
    emit valuesChanged();
}

} // namespace gravoc
