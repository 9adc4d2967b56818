/*
 * Paints a push button whose label wraps: the style draws the frame with the label cleared, then
 * the text is drawn word-wrapped and centred in the contents rect.
 */
#include "widgets/WrapButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace gravoc {

WrapButton::WrapButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void WrapButton::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString text = option.text;
    // Cleared so the style draws no second, unwrapped copy of the label.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect area =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(1, 0, -1, 0);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

} // namespace gravoc
