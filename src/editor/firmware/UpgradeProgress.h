#pragma once

#include <QString>

namespace gravoc {

// The two phases of an upgrade that show a progress: the chunks written, then the flash read back
// and compared.
enum class UpgradePhase { Writing, Checking };

// The firmware window's progress bar format for a phase: "%p%" while writing, "Checking %p%"
// while the flash is read back.
QString upgradeBarFormat(UpgradePhase phase);

// The progress as the status line says it while the firmware window is closed: "Upgrading: 40 %,
// 10 s left", "Checking: 75 %, 2 s left" (short enough for the status label). The time left is what
// the phase took so far scaled to what remains of it, in whole seconds rounded up; it is left out
// until the first step of the phase is done.
QString upgradeProgressText(UpgradePhase phase, int position, int maximum, qint64 elapsedMs);

} // namespace gravoc
