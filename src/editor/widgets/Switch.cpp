#include "widgets/Switch.h"

#include "widgets/WidgetAccessibility.h"

#include <QPainter>

namespace gravoc {

Switch::Switch(QWidget* parent) : QAbstractButton(parent)
{
    installWidgetAccessibility();
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Switch::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2.0;

    // palette() answers in the widget's current colour group, so a disabled switch is greyed; its
    // "on" track turns a darker grey rather than keeping the highlight colour.
    const QPalette& colours = palette();
    const QColor trackColour = colours.color(!isChecked()  ? QPalette::Mid
                                             : isEnabled() ? QPalette::Highlight
                                                           : QPalette::Dark);
    painter.setPen(hasFocus() ? QPen(colours.color(QPalette::Highlight), 1.0) : Qt::NoPen);
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, radius, radius);

    const qreal inset = qMax(2.0, track.height() / 10.0);
    const qreal knobRadius = radius - inset;
    const qreal knobX = isChecked() ? track.right() - radius : track.left() + radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.color(isDown() ? QPalette::Midlight : QPalette::Light));
    painter.drawEllipse(QPointF(knobX, track.center().y()), knobRadius, knobRadius);
}

} // namespace gravoc
