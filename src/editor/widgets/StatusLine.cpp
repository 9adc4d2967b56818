#include "widgets/StatusLine.h"

#include "procedures/PedalProcedures.h"
#include "procedures/ProcedureOutcome.h"

#include <QLabel>

namespace gravoc {

void StatusLine::show(const QString& text, const QString& detail)
{
    m_label->setText(QLatin1String(DesignText) + text);
    if (!detail.isEmpty())
        m_label->setToolTip(text + QLatin1Char('\n') + detail);
}

void StatusLine::clear()
{
    m_label->setText(QLatin1String(DesignText));
}

void StatusLine::showOutcome(const ProcedureOutcome& outcome, const QString& sent)
{
    // These messages get no answer from the pedal: "sent" is all the editor can know. A failure
    // says so here as well as in its box.
    if (outcome.done()) {
        show(sent);
        return;
    }
    if (outcome.kind == ProcedureOutcome::Kind::Busy)
        return;
    const QString why = !outcome.message.isEmpty()
                            ? outcome.message.section(QLatin1Char('\n'), 0, 0)
                            : m_pedal.lastDriverFailure();
    show(QStringLiteral("not sent (%1)%2")
             .arg(kindName(outcome.kind), why.isEmpty() ? QString() : QStringLiteral(": ") + why));
}

} // namespace gravoc
