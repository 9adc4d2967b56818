#include "presets/EditHistory.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QUndoCommand>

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
        if (m_parameter < 0 || next->m_parameter != m_parameter ||
            m_age.elapsed() > EditHistory::MergeWindowMs)
            return false;
        m_after = next->m_after;
        m_age.restart();
        return true;
    }
    void undo() override { m_history.replay(m_before); }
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
};

EditHistory::EditHistory(QObject* parent) : QObject(parent) {}

void EditHistory::changed(int parameter, const QString& text, const PresetValues& before,
                          const PresetValues& after)
{
    if (m_replaying || before == after)
        return;
    m_stack.push(new ValuesStep(*this, parameter, text, before, after));
    emit valuesChanged();
}

void EditHistory::replay(const PresetValues& values)
{
    const QScopedValueRollback<bool> replaying(m_replaying, true);
    if (m_apply)
        m_apply(values);
    emit valuesChanged();
}

} // namespace gravoc
