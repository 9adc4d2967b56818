#pragma once

#include "connection/EnabledCommands.h"

#include <QString>

namespace gravoc {

// What became of the settings backup that turning Upgrade Mode on keeps of the pedal's last
// record.
enum class UpgradeBackup {
    NotKept, // nothing read from the pedal on this connection, or the mode was turned off
    Kept,
    Failed,
};

// What the status line says when Upgrade Mode is turned on or off: the next step on the line,
// short enough for the status label, and the whole story in its tooltip.
struct UpgradeModeNews {
    QString status;
    QString detail;
};

// The mode takes effect at the next Connect, which sends the pedal the byte that starts its
// bootloader: with the pedal open in normal mode, that is a Disconnect and a Connect; with no
// pedal open, a Connect. The editor does not reconnect by itself: the pedal may be in the middle
// of being played, and the player chooses when it leaves its effect. `failure` says why a backup
// could not be kept.
UpgradeModeNews upgradeModeNews(bool upgradeMode, PedalLink link, UpgradeBackup backup,
                                const QString& failure = QString());

} // namespace gravoc
