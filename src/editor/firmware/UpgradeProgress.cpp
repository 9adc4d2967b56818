#include "firmware/UpgradeProgress.h"

#include <algorithm>

namespace gravoc {

QString upgradeBarFormat(UpgradePhase phase)
{
    return phase == UpgradePhase::Checking ? QStringLiteral("Checking %p%") : QStringLiteral("%p%");
}

QString upgradeProgressText(UpgradePhase phase, int position, int maximum, qint64 elapsedMs)
{
    const QString what =
        phase == UpgradePhase::Checking ? QStringLiteral("Checking") : QStringLiteral("Upgrading");
    const int done = std::clamp(position, 0, std::max(maximum, 0));
    const int percent = maximum > 0 ? int(qint64(done) * 100 / maximum) : 0;
    QString text = QStringLiteral("%1: %2 %").arg(what).arg(percent);
    if (done > 0 && maximum > 0) {
        const qint64 leftMs = std::max<qint64>(elapsedMs, 0) * (maximum - done) / done;
        text += QStringLiteral(", %1 s left").arg((leftMs + 999) / 1000);
    }
    return text;
}

} // namespace gravoc
