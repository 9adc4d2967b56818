#pragma once

class QWidget;

namespace gravoc {

// Gives the window's controls their tooltips: what each control does. A control that has one
// already keeps it.
void addControlHints(QWidget* window);

} // namespace gravoc
