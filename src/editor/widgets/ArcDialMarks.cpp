// The dial's marks: a value the pedal does not hold, and a value the dial kept where a preset, a
// paste or a restore asked for another. Each shows in the drawing, the tooltip and the accessible
// description.

#include "widgets/ArcDial.h"

#include "widgets/ReadableText.h"

#include <QPainter>

namespace gravoc {

namespace {

constexpr int Travel = ArcDial::MinimumStop - ArcDial::MaximumStop + 360;
constexpr int QtArcUnits = 16; // QPainter arcs are measured in sixteenths of a degree

// The flag of a value not taken: amber, darkened or lightened as far as it must be to show at
// 3:1 on the look's background, as a mark that is not text must; aimed a little above, so that
// the colour keeps it once drawn in whole steps of each channel.
constexpr QRgb NotTakenAmber = 0xfff0a000;
constexpr double MarkContrast = 3.2;

} // namespace

void ArcDial::setOffPedal(const QString& detail)
{
    if (m_offPedal && detail == m_offPedalDetail)
        return;
    m_offPedal = true;
    m_offPedalDetail = detail;
    updateDescription();
    setToolTip(toolTipText());
    update();
}

void ArcDial::clearOffPedal()
{
    if (!m_offPedal)
        return;
    m_offPedal = false;
    m_offPedalDetail.clear();
    updateDescription();
    setToolTip(toolTipText());
    update();
}

void ArcDial::setNotTaken(const QString& why)
{
    if (why == m_notTaken)
        return;
    m_notTaken = why;
    updateDescription();
    setToolTip(toolTipText());
    update();
}

void ArcDial::clearNotTaken()
{
    setNotTaken(QString());
}

QColor ArcDial::notTakenColour() const
{
    return contrastingColour(QColor::fromRgb(NotTakenAmber), backdropColour(), MarkContrast);
}

void ArcDial::updateDescription()
{
    QString description = m_readout;
    const auto add = [&description](const QString& mark) {
        description += (description.isEmpty() ? QString() : QStringLiteral(", ")) + mark;
    };
    if (m_offPedal)
        add(QStringLiteral("not on the pedal") +
            (m_offPedalDetail.isEmpty() ? QString() : QStringLiteral(": ")) + m_offPedalDetail);
    if (!m_notTaken.isEmpty())
        add(m_notTaken);
    setAccessibleDescription(description);
}

QString ArcDial::toolTipText() const
{
    // Rich text, which a tooltip wraps onto several lines instead of one long line.
    QString head = accessibleName().toHtmlEscaped();
    if (!m_readout.isEmpty())
        head += (head.isEmpty() ? QString() : QStringLiteral(": ")) + m_readout.toHtmlEscaped();
    QString text = head.isEmpty() ? QString() : QStringLiteral("<b>%1</b>").arg(head);
    if (m_offPedal) {
        QString mark = QStringLiteral("Not on the pedal");
        if (!m_offPedalDetail.isEmpty())
            mark += QStringLiteral(": ") + m_offPedalDetail;
        text += (text.isEmpty() ? QString() : QStringLiteral("<br>")) +
                QStringLiteral("<i>%1</i>").arg(mark.toHtmlEscaped());
    }
    if (!m_notTaken.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("<br>")) +
                QStringLiteral("<i>%1</i>").arg(m_notTaken.toHtmlEscaped());
    if (!m_hint.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("<br>")) + m_hint.toHtmlEscaped();
    return text.isEmpty() ? text : QStringLiteral("<qt>%1</qt>").arg(text);
}

void ArcDial::paintMarks(QPainter& painter, const QRectF& bounds, const QRectF& ring,
                         qreal thickness, int covered)
{
    const QColor text = palette().color(QPalette::WindowText);
    if (m_offPedal) {
        if (covered <= Travel) {
            // Striped across in the text colour: this value is the editor's, not the pedal's.
            QPen stripes(text, thickness, Qt::CustomDashLine, Qt::FlatCap);
            stripes.setDashPattern({0.5, 0.5});
            painter.setPen(stripes);
            painter.drawArc(ring, MinimumStop * QtArcUnits, -covered * QtArcUnits);
        }
        // A dashed ring around the whole dial, the dead zone included, in the text colour, which
        // every look sets apart from its background.
        const qreal width = qMax(1.0, thickness / 2.5);
        QPen around(text, width, Qt::CustomDashLine, Qt::FlatCap);
        around.setDashPattern({2.0, 1.5});
        painter.setPen(around);
        painter.setBrush(Qt::NoBrush);
        const qreal inset = width / 2.0;
        painter.drawEllipse(bounds.adjusted(inset, inset, -inset, -inset));
    }
    if (!m_notTaken.isEmpty()) {
        // A flag folded over the top right corner, outside the ring: the dial kept its value.
        const qreal leg = bounds.width() * 0.32;
        const QPointF corner = bounds.topRight();
        const QPointF flag[3] = {corner, corner - QPointF(leg, 0.0), corner + QPointF(0.0, leg)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(notTakenColour());
        painter.drawPolygon(flag, 3);
        painter.setBrush(Qt::NoBrush);
    }
}

} // namespace gravoc
