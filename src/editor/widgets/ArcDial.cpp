#include "widgets/ArcDial.h"

#include "widgets/ReadableText.h"
#include "widgets/WidgetAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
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

// Where a turn that starts at that angle starts on the travel: the angle's own place, or from the
// dead zone the nearer stop.
int travelToStartFrom(int angle)
{
    const int t = travelled(angle);
    if (t <= Travel)
        return t;
    return t - Travel <= 360 - t ? Travel : 0;
}

// The least contrast the readout shows at against the window behind it: 4.5:1 as for normal
// text, aimed a little above so that a screen that draws glyphs a shade lighter keeps it.
constexpr double ReadoutContrast = 4.6;

} // namespace

ArcDial::ArcDial(QWidget* parent) : QWidget(parent)
{
    installWidgetAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_wheelPause = new QTimer(this);
    m_wheelPause->setSingleShot(true);
    m_wheelPause->setInterval(WheelPauseMs);
    connect(m_wheelPause, &QTimer::timeout, this, &ArcDial::turnEnded);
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
        updateDescription();
        setToolTip(toolTipText());
        update();
    }
    if (m_turning)
        showReadoutTip();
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

void ArcDial::stepClockwise(int degrees)
{
    const int from = travelled(m_angle);
    if (from > Travel) {
        turnTo(m_angle - degrees); // in the dead zone there is no stop to head for
        return;
    }
    // By the difference, so that the pointer keeps its side of 180 (179 turns to 180, not -180).
    turnTo(m_angle - (std::clamp(from + degrees, 0, Travel) - from));
}

void ArcDial::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Nothing turns yet: a press may be the first click of a double-click.
    m_gesture = Gesture::Pressed;
    m_dragAt = event->position();
    event->accept();
}

void ArcDial::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_valueEntry && isEnabled()) {
        m_gesture = Gesture::None; // the rest of this press turns nothing
        event->accept();
        emit valueEntryRequested();
        return;
    }
    QWidget::mouseDoubleClickEvent(event); // a second press like the first
}

void ArcDial::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_gesture == Gesture::None) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF moved = event->position() - m_dragAt;
    if (m_gesture == Gesture::Pressed) {
        if (moved.manhattanLength() < QApplication::startDragDistance())
            return;
        // The drag starts here, from the dial's angle, so that the pointer does not leap by
        // the distance it took to start.
        m_gesture = Gesture::Dragging;
        m_dragAt = event->position();
        m_dragTravel = travelToStartFrom(m_angle);
        return;
    }
    // Right and up (screen y grows downwards) turn clockwise. The travel is kept between the
    // stops as the mouse goes, so a drag past a stop turns back as soon as the mouse does.
    m_dragAt = event->position();
    m_dragTravel = std::clamp(m_dragTravel + (moved.x() - moved.y()) * DragDegreesPerPixel, 0.0,
                              double(Travel));
    // Only a new place turns: at 180 the same place could otherwise come back as -180.
    const int travel = qRound(m_dragTravel);
    if (travel != travelled(m_angle))
        turnTo(MinimumStop - travel);
}

void ArcDial::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool dragged = m_gesture == Gesture::Dragging;
    m_gesture = Gesture::None;
    event->accept();
    if (dragged)
        emit turnEnded();
}

void ArcDial::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepClockwise(1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        stepClockwise(-1);
        break;
    case Qt::Key_PageUp:
        stepClockwise(PageStep);
        break;
    case Qt::Key_PageDown:
        stepClockwise(-PageStep);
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

void ArcDial::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // A key held down repeats its press and release; the turn ends when it is let go.
        if (!event->isAutoRepeat())
            emit turnEnded();
        event->accept();
        return;
    default:
        QWidget::keyReleaseEvent(event);
    }
}

void ArcDial::wheelEvent(QWheelEvent* event)
{
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    // Turning the wheel up (away from the user) moves the pointer clockwise, towards the maximum.
    if (steps != 0) {
        stepClockwise(steps);
        m_wheelPause->start();
    }
    event->accept();
}

void ArcDial::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // palette() answers in the widget's current colour group, so a disabled dial is greyed.
    const QPalette& colours = palette();
    const QColor text = colours.color(QPalette::WindowText);
    const qreal side = qMin(width(), height());
    const qreal thickness = qMax(2.0, side / 10.0);
    const QRectF bounds((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QRectF ring = bounds.adjusted(thickness, thickness, -thickness, -thickness);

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
    paintMarks(painter, bounds, ring, thickness, covered);

    // The pointer: a notch across the ring, in the text colour, which leaves the middle to the
    // readout.
    const qreal radians = m_angle * std::numbers::pi / 180.0;
    const QPointF centre = ring.center();
    const qreal reach = ring.width() / 2.0;
    const QPointF direction(std::cos(radians), -std::sin(radians));
    pen.setColor(text);
    pen.setWidthF(qMax(1.5, thickness / 2.0));
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inner = reach - thickness;
    if (m_displayOnly) {
        // A hollow ring on the travel instead of a notch: the value is shown, not held.
        const qreal r = qMax(2.0, thickness * 0.8);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre + direction * reach, r, r);
    } else {
        painter.drawLine(centre + direction * inner, centre + direction * (reach + thickness / 2));
    }
    paintReadout(painter, centre, inner - pen.widthF() / 2.0);
}

void ArcDial::paintReadout(QPainter& painter, const QPointF& centre, qreal room)
{
    if (m_readout.isEmpty())
        return;
    // One size for every value of up to four digits, so that the dials of a window read alike:
    // the largest that fits four digits inside the notch's reach. A longer text (a raw value)
    // gets smaller, down to a readable size, and may then reach over the ring rather than be cut.
    const qreal widest = 2.0 * room;
    QFont font = this->font();
    font.setBold(false);
    font.setItalic(false);
    const QString sample = m_readout.size() > 4 ? m_readout : QStringLiteral("0000");
    int pixels = qMax(7, qRound(widest / 2.0));
    for (;;) {
        font.setPixelSize(pixels);
        if (pixels <= 7 || QFontMetricsF(font).horizontalAdvance(sample) <= widest)
            break;
        --pixels;
    }
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(m_readout, Qt::ElideRight, width());
    const qreal w = metrics.horizontalAdvance(shown);
    // Digits have no descent: centre the ascent, not the whole line.
    const qreal baseline = centre.y() + metrics.capHeight() / 2.0;
    const QPointF origin(centre.x() - w / 2.0, baseline);
    painter.setFont(font);
    painter.setPen(readoutColourFor(shown, font, origin));
    painter.drawText(origin, shown);
    if (hasFocus()) {
        // The focus: the value underlined in the accent.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5, Qt::SolidLine, Qt::FlatCap));
        const qreal y = baseline + 2.0;
        painter.drawLine(QPointF(centre.x() - w / 2.0 - 1.0, y),
                         QPointF(centre.x() + w / 2.0 + 1.0, y));
    }
}

QColor ArcDial::backdropColour() const
{
    const QWidget* behind = parentWidget() ? parentWidget() : this;
    return behind->palette().color(behind->backgroundRole());
}

QColor ArcDial::readoutColourFor(const QString& shown, const QFont& font, QPointF origin)
{
    // palette() answers in the dial's current colour group: the dimmed text of a disabled dial,
    // kept as dim as it may be while it still shows at the least contrast.
    const ReadoutColour asked{shown,
                              font.key(),
                              origin,
                              palette().color(QPalette::WindowText).rgb(),
                              palette().color(QPalette::Active, QPalette::WindowText).rgb(),
                              backdropColour().rgb(),
                              0};
    if (!(asked == m_readoutColour)) {
        m_readoutColour = asked;
        m_readoutColour.colour =
            readableTextColour(shown, font, origin, QColor(asked.wanted), QColor(asked.towards),
                               QColor(asked.background), ReadoutContrast)
                .rgb();
    }
    return QColor(m_readoutColour.colour);
}

} // namespace gravoc
