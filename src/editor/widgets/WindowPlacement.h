#pragma once

#include <QPoint>

class QWidget;

namespace gravoc {

// Moves a top-level window so that the top-left corner of its frame is at framePosition, or as
// near to it as keeps the whole frame, title bar included, inside the available area of a screen
// (the screen less its task bars and docks). The screen is the one under framePosition, else
// that of anchor (the window this one is placed beside or below), else the window's own. A
// window larger than that area keeps its title bar on the screen.
//
// Before a window is first shown the window system has not yet framed it; its frame is then
// taken to be that of another window of the editor already on the screen.
void placeWindowOnScreen(QWidget* window, QPoint framePosition, const QWidget* anchor = nullptr);

} // namespace gravoc

namespace gravoc {

// The first time a secondary window opens, it opens below `mainWindow` rather than over it;
// afterwards it keeps wherever the user put it.
void placeBelowOnce(QWidget* window, const QWidget* mainWindow);

} // namespace gravoc
