#pragma once

namespace gravoc {

// Makes the custom controls reachable by assistive technology: a dial (ArcDial) is a dial whose
// value is its angle, from the minimum to the maximum stop, and a switch (Switch) is a check box.
// Both are named by their accessible name, which the windows set to the control's caption. A value
// set or an action done through these interfaces is a turn or click by the user. A drop-down list
// with an accessible name is named by it, with the entry it shows as its value.
//
// The controls call this from their constructors; it installs the interface factory once.
void installWidgetAccessibility();

} // namespace gravoc
