#pragma once

#include <QFont>
#include <QPushButton>

namespace gravoc {

// A push button whose text wraps onto a second line when it does not fit, as the main window's
// two-word buttons ("Upload Selected", "Set Footswitch Mode") need at their designed width.
class WrapButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrapButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A font as the window designs give it: a family and a size in device-independent pixels.
inline QFont designFont(const QString& family, qreal pixels)
{
    QFont font(family);
    font.setPointSizeF(pixels * 72.0 / 96.0);
    return font;
}

} // namespace gravoc
