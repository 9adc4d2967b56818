#include "widgets/WrapButton.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace gravoc {

WrapButton::WrapButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void WrapButton::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString text = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect area =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(1, 0, -1, 0);
    // Where the designed font is not installed a wider one stands in: shrink it until the wrapped
    // text fits the button rather than letting it spill over the edges.
    QFont fitted = font();
    constexpr int flags = Qt::AlignCenter | Qt::TextWordWrap;
    while (fitted.pointSizeF() > 6.0 &&
           !area.contains(QFontMetrics(fitted).boundingRect(area, flags, text))) {
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    }
    painter.setFont(fitted);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area, flags, text);
}

} // namespace gravoc
