#include "widgets/ArcDial.h"

#include "widgets/WidgetAccessibility.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gravoc {

namespace {

int wrapDegrees(int angle)
{
    if (angle >= -180 && angle <= 180) {
        return angle;
    }
    const int offset = (angle + 180) % 360;
    return (offset < 0 ? offset + 360 : offset) - 180;
}

// How far clockwise an angle lies past the minimum stop: 0 at the minimum stop, 270 at the
// maximum stop, more than 270 inside the dead zone.
int travelled(int angle)
{
    const int distance = (ArcDial::MinimumStop - angle) % 360;
    return distance < 0 ? distance + 360 : distance;
}

constexpr int Travel = 270;
constexpr int PageStep = 10;
constexpr int QtArcUnits = 16; // QPainter arcs are measured in sixteenths of a degree

} // namespace

ArcDial::ArcDial(QWidget* parent) : QWidget(parent)
{
    installWidgetAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ArcDial::setAngle(int angle)
{
    angle = wrapDegrees(angle);
    if (angle == m_angle) {
        return;
    }
    m_angle = angle;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, m_angle);
        QAccessible::updateAccessibility(&changed);
    }
    emit angleChanged(m_angle);
}

void ArcDial::turnTo(int angle)
{
    const QScopedValueRollback<bool> turning(m_turning, true);
    setAngle(angle);
}

void ArcDial::setReadout(const QString& text)
{
    if (text != m_readout) {
        m_readout = text;
        setAccessibleDescription(text);
        setToolTip(toolTipText());
    }
    if (m_turning)
        showReadoutTip();
}

QString ArcDial::toolTipText() const
{
    // Rich text, which a tooltip wraps onto several lines instead of one long line.
    QString head = accessibleName().toHtmlEscaped();
    if (!m_readout.isEmpty())
        head += (head.isEmpty() ? QString() : QStringLiteral(": ")) + m_readout.toHtmlEscaped();
    QString text = head.isEmpty() ? QString() : QStringLiteral("<b>%1</b>").arg(head);
    if (!m_hint.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("<br>")) + m_hint.toHtmlEscaped();
    return text.isEmpty() ? text : QStringLiteral("<qt>%1</qt>").arg(text);
}

void ArcDial::setHint(const QString& text)
{
    m_hint = text;
    setToolTip(toolTipText());
}

void ArcDial::setDisplayOnly(bool displayOnly)
{
    m_displayOnly = displayOnly;
    update();
}

void ArcDial::showReadoutTip()
{
    if (m_readout.isEmpty() || !isVisible())
        return;
    // Below the dial, so that the tip hides neither the pointer nor the hand that turns it.
    QToolTip::showText(mapToGlobal(QPoint(0, height())), m_readout, this);
}

void ArcDial::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // A keyboard user sees the value as the focus arrives, as a mouse user does on hovering.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        showReadoutTip();
}

void ArcDial::pageClockwise(int degrees)
{
    const int from = travelled(m_angle);
    if (from > Travel) {
        turnTo(m_angle - degrees); // in the dead zone there is no stop to head for
        return;
    }
    turnTo(MinimumStop - std::clamp(from + degrees, 0, Travel));
}

void ArcDial::pointAt(const QPointF& position)
{
    const QPointF centre = QRectF(rect()).center();
    const qreal dx = position.x() - centre.x();
    const qreal dy = centre.y() - position.y(); // screen y grows downwards
    if (dx == 0.0 && dy == 0.0) {
        return; // the centre itself has no direction
    }
    turnTo(qRound(std::atan2(dy, dx) * 180.0 / std::numbers::pi));
}

void ArcDial::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pointAt(event->position());
    event->accept();
}

void ArcDial::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_valueEntry && isEnabled()) {
        event->accept();
        emit valueEntryRequested();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ArcDial::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    pointAt(event->position());
    event->accept();
}

void ArcDial::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        turnTo(m_angle - 1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        turnTo(m_angle + 1);
        break;
    case Qt::Key_PageUp:
        pageClockwise(PageStep);
        break;
    case Qt::Key_PageDown:
        pageClockwise(-PageStep);
        break;
    case Qt::Key_Home:
        turnTo(MinimumStop);
        break;
    case Qt::Key_End:
        turnTo(MaximumStop);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_valueEntry) {
            QWidget::keyPressEvent(event);
            return;
        }
        emit valueEntryRequested();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ArcDial::wheelEvent(QWheelEvent* event)
{
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    // Turning the wheel up (away from the user) moves the pointer clockwise, towards the maximum.
    if (steps != 0)
        turnTo(m_angle - steps);
    event->accept();
}

void ArcDial::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // palette() answers in the widget's current colour group, so a disabled dial is greyed.
    const QPalette& colours = palette();
    const qreal side = qMin(width(), height());
    const qreal thickness = qMax(2.0, side / 10.0);
    const QRectF ring = QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side)
                            .adjusted(thickness, thickness, -thickness, -thickness);

    // The travel, clockwise from the minimum stop over the top to the maximum stop.
    QPen pen(colours.color(QPalette::Mid), thickness, m_displayOnly ? Qt::DotLine : Qt::SolidLine,
             Qt::FlatCap);
    painter.setPen(pen);
    painter.drawArc(ring, MinimumStop * QtArcUnits, -Travel * QtArcUnits);

    // The part of the travel already covered, while the pointer is on the travel.
    const int covered = travelled(m_angle);
    if (covered <= Travel) {
        pen.setColor(colours.color(isEnabled() ? QPalette::Highlight : QPalette::Dark));
        painter.setPen(pen);
        painter.drawArc(ring, MinimumStop * QtArcUnits, -covered * QtArcUnits);
    }

    const qreal radians = m_angle * std::numbers::pi / 180.0;
    const QPointF centre = ring.center();
    const qreal reach = ring.width() / 2.0;
    const QPointF tip(centre.x() + reach * std::cos(radians),
                      centre.y() - reach * std::sin(radians));
    pen.setColor(colours.color(QPalette::WindowText));
    pen.setWidthF(qMax(1.5, thickness / 2.0));
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    if (m_displayOnly) {
        // A hollow ring at the tip instead of a pointer: the value is shown, not held.
        const qreal r = qMax(2.0, thickness * 0.8);
        const QPointF inner(centre + (tip - centre) * ((reach - r) / reach));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(inner, r, r);
    } else {
        painter.drawLine(centre, tip);
    }

    if (hasFocus()) {
        painter.setPen(QPen(colours.color(QPalette::Highlight), 1.0, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, thickness, thickness);
    }
}

} // namespace gravoc
