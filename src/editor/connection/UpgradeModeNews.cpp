/*
 * Builds what the status line says when Upgrade Mode changes: a short status and a multi-line
 * tooltip. With the mode off, only the link decides whether the tooltip says anything. With it on,
 * the link picks the next step, and the backup's fate adds a line before that step. A failed
 * backup also replaces the short status, so the failure shows on the line itself.
 */
#include "connection/UpgradeModeNews.h"

#include <QStringList>

namespace gravoc {

UpgradeModeNews upgradeModeNews(bool upgradeMode, PedalLink link, UpgradeBackup backup,
                                const QString& failure)
{
    // Turning the mode off leaves the tooltip empty, except over a bootloader link, where the
    // pedal stays until it is upgraded or switched off and on.
    if (!upgradeMode)
        return {QStringLiteral("Upgrade Mode off"),
                link == PedalLink::Bootloader
                    ? QStringLiteral("The pedal stays in its bootloader until the firmware is "
                                     "upgraded or the pedal is switched off and on.")
                    : QString()};
    QString status;
    QString next;
    switch (link) {
    case PedalLink::None:
        status = QStringLiteral("Upgrade Mode on: Connect");
        next = QStringLiteral("Next: Connection > Connect, which starts the pedal's bootloader,\n"
                              "then Firmware Upgrade > Start Firmware Upgrade.");
        break;
    case PedalLink::Bootloader:
        status = QStringLiteral("Upgrade Mode on");
        next = QStringLiteral("The pedal's bootloader is connected.\n"
                              "Next: Firmware Upgrade > Start Firmware Upgrade.");
        break;
    case PedalLink::Effect:
    // A pedal already open in normal mode, or after an upgrade, must go through a Disconnect and a
    // Connect for its bootloader to start.
    case PedalLink::SilentBootloader:
    case PedalLink::Upgraded:
        status = QStringLiteral("Disconnect, then Connect");
        next = QStringLiteral("It takes effect at the next Connect.\n"
                              "Next: Connection > Disconnect, then Connection > Connect,\n"
                              "which starts the pedal's bootloader,\n"
                              "then Firmware Upgrade > Start Firmware Upgrade.");
        break;
    }
    // The tooltip's lines, joined with newlines: "Upgrade Mode on.", then a backup line if there
    // is one, then the next step. NotKept adds no backup line.
    QStringList detail{QStringLiteral("Upgrade Mode on.")};
    if (backup == UpgradeBackup::Kept) {
        detail << QStringLiteral("Settings backup kept: after the upgrade the editor offers\n"
                                 "to put the settings back.");
    } else if (backup == UpgradeBackup::Failed) {
        // A failure is news the player must see: it takes the line, the next step the tooltip.
        const bool reconnect = link != PedalLink::None && link != PedalLink::Bootloader;
        status = reconnect ? QStringLiteral("No backup; reconnect now")
                           : QStringLiteral("No settings backup kept");
        detail << QStringLiteral("No settings backup kept: %1.").arg(failure);
    }
    detail << next;
    return {status, detail.join(QLatin1Char('\n'))};
}

} // namespace gravoc
