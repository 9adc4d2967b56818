#include "widgets/StatusLine.h"

#include "procedures/PedalProcedures.h"
#include "procedures/ProcedureOutcome.h"

#include <QPainter>
#include <QStringList>
#include <QStyle>

namespace gravoc {

QRect StatusLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString StatusLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

bool StatusLabel::fitsWhole(const QString& text) const
{
    return fontMetrics().horizontalAdvance(text) <= textRect().width();
}

void StatusLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRect(),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void StatusLine::showAsIs(const QString& text)
{
    m_label->setText(text);
    // The tooltip is the whole line, which the label may show cut.
    m_label->setToolTip(text);
}

void StatusLine::show(const QString& text, const QString& detail)
{
    showAsIs(QLatin1String(DesignText) + text);
    if (!detail.isEmpty())
        m_label->setToolTip(m_label->text() + QLatin1Char('\n') + detail);
}

void StatusLine::showFitting(const QStringList& forms, const QString& detail)
{
    if (forms.isEmpty())
        return;
    const auto* label = qobject_cast<const StatusLabel*>(m_label);
    QString chosen = forms.last();
    for (const QString& form : forms) {
        const QString line = QLatin1String(DesignText) + form;
        if (!label || label->fitsWhole(line)) {
            chosen = form;
            break;
        }
    }
    show(chosen);
    // The tooltip says it all: the whole news, then the detail.
    QString tip = QLatin1String(DesignText) + forms.first();
    if (!detail.isEmpty())
        tip += QLatin1Char('\n') + detail;
    m_label->setToolTip(tip);
}

void StatusLine::clear()
{
    showAsIs(QLatin1String(DesignText));
}

QString StatusLine::text() const
{
    return m_label->text();
}

QString StatusLine::shortReason(const ProcedureOutcome& outcome, const QString& driverFailure)
{
    using Kind = ProcedureOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Done:
        return {};
    case Kind::Refused:
        return QStringLiteral("refused");
    case Kind::NoAnswer:
        return QStringLiteral("no answer");
    case Kind::Disconnected:
        return QStringLiteral("pedal unplugged");
    case Kind::Busy:
        return QStringLiteral("busy");
    case Kind::BadInput:
        // The first sentence of the message says what cannot go.
        return outcome.message.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(". "), 0, 0);
    case Kind::NoPedal:
        return QStringLiteral("no pedal");
    case Kind::DriverFailed: {
        // "FT_Write - Invalid handle...": the driver's words without the call's name.
        QString why = driverFailure.section(QStringLiteral(" - "), 1);
        while (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        return why.isEmpty() ? QStringLiteral("driver error") : why;
    }
    case Kind::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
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
    // "Note cut sent: A#2, E3" names what was to go: "Note cut".
    QString what = sent.section(QLatin1Char(':'), 0, 0);
    if (what.endsWith(QLatin1String(" sent")))
        what.chop(5);
    const QString why = !m_pedal.isConnected() ? QStringLiteral("not connected")
                                               : shortReason(outcome, m_pedal.lastDriverFailure());
    showFitting({QStringLiteral("%1 not sent: %2").arg(what, why),
                 QStringLiteral("%1 not sent").arg(what)});
}

void StatusLine::showFailure(const ProcedureOutcome& outcome, const QString& what)
{
    if (outcome.done() || outcome.kind == ProcedureOutcome::Kind::Busy)
        return;
    showFitting({QStringLiteral("%1 failed: %2")
                     .arg(what, shortReason(outcome, m_pedal.lastDriverFailure())),
                 QStringLiteral("%1 failed").arg(what)});
}

} // namespace gravoc
