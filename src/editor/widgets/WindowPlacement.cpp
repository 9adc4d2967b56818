#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <optional>

namespace gravoc {

namespace {

// The frame around a window, once the window system has put one around it.
std::optional<QMargins> knownFrame(const QWidget* window)
{
    if (!window || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (frame == client)
        return std::nullopt;
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

// The window's frame; before it has one, that of the anchor or of another framed window (the
// editor's windows share their decorations), else a title bar of the style's height.
QMargins frameOf(const QWidget* window, const QWidget* anchor)
{
    if (const std::optional<QMargins> own = knownFrame(window))
        return *own;
    if (anchor && anchor->isVisible()) {
        if (const std::optional<QMargins> other = knownFrame(anchor))
            return *other;
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible()) {
            if (const std::optional<QMargins> margins = knownFrame(other))
                return *margins;
        }
    }
    return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0,
                    0);
}

const QScreen* screenFor(const QWidget* window, QPoint framePosition, const QWidget* anchor)
{
    if (const QScreen* under = QGuiApplication::screenAt(framePosition))
        return under;
    if (anchor && anchor->screen())
        return anchor->screen();
    if (window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}

// The nearest value to wanted from low to high; low when the range is empty.
int nearestWithin(int low, int wanted, int high)
{
    return qMax(low, qMin(wanted, high));
}

} // namespace

void placeWindowOnScreen(QWidget* window, QPoint framePosition, const QWidget* anchor)
{
    const QScreen* screen = screenFor(window, framePosition, anchor);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window, anchor);
    const QSize frameSize = window->size().grownBy(frame);
    const QPoint target(nearestWithin(area.left(), framePosition.x(),
                                      area.left() + area.width() - frameSize.width()),
                        nearestWithin(area.top(), framePosition.y(),
                                      area.top() + area.height() - frameSize.height()));
    if (target == window->frameGeometry().topLeft() && knownFrame(window))
        return;
    // A window not yet created is moved by its frame. A created one is moved by its frame too,
    // once the window system has framed it; until then by its client area, which lies inside
    // the frame it is about to get.
    if (window->testAttribute(Qt::WA_WState_Created) && !knownFrame(window))
        window->move(target + QPoint(frame.left(), frame.top()));
    else
        window->move(target);
}

} // namespace gravoc

namespace gravoc {

void placeBelowOnce(QWidget* window, const QWidget* mainWindow)
{
    if (window->property("placed").toBool())
        return;
    placeWindowOnScreen(
        window,
        QPoint(mainWindow->frameGeometry().left(), mainWindow->frameGeometry().bottom() + 8),
        mainWindow);
    window->setProperty("placed", true);
}

} // namespace gravoc
