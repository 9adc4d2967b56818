#include "connection/KeptBackup.h"

#include "algorithms/EffectLibrary.h"
#include "algorithms/EffectNames.h"
#include "backup/DeviceBackup.h"
#include "backup/DeviceRestore.h"
#include "base/DebugLog.h"
#include "base/Prompts.h"
#include "device/DeviceInformation.h"
#include "parameters/ParameterModel.h"
#include "presets/PresetFiles.h"
#include "procedures/PedalProcedures.h"

#include <QDir>
#include <QFileInfo>

namespace gravoc {

QString keptBackupPath(const QString& documentsFolder)
{
    return QDir(EditorFolders(documentsFolder).product())
        .filePath(QLatin1String(KeptBackupFileName));
}

KeptBackup keepSettingsBackup(const DeviceInformation& information, const QString& documentsFolder)
{
    KeptBackup result;
    result.path = keptBackupPath(documentsFolder);
    const DeviceBackupResult backup = deviceBackupOf(information);
    if (!backup.backup) {
        result.reason = backup.refusal;
        return result;
    }
    if (!makeFolder(EditorFolders(documentsFolder).product(), &result.reason) ||
        !writeWholeFile(result.path, deviceBackupJson(*backup.backup), &result.reason))
        return result;
    result.kept = true;
    return result;
}

KeptBackupOffer offerKeptBackup(const DeviceInformation& now, PedalProcedures& pedal, Prompts& prompts,
                        DebugLog& log, const QString& documentsFolder)
{
    const QString path = keptBackupPath(documentsFolder);
    if (!QFileInfo(path).isFile())
        return {};
    const DeviceBackupResult kept = readDeviceBackupFile(path);
    if (!kept.backup) {
        log.PrintToConsole(QStringLiteral("The kept settings backup cannot be read: ") +
                           kept.refusal);
        return {QStringLiteral("Kept settings unreadable")};
    }
    const DeviceBackupResult held = deviceBackupOf(now);
    if (!held.backup)
        return {};
    // The effect's own parameters name the assignments, and the restore needs their addresses.
    EffectLibrary effects(prompts);
    const QStringList names = effectNames(effects);
    const QString effect = findEffect(names, {}, kept.backup->effectNumber);
    ParameterSet parameters;
    QString why;
    const bool addressesRead =
        !effect.isEmpty() && readEffectAddresses(effects, effect, parameters, log, &why);
    const QStringList differences = settingsDifferences(*held.backup, *kept.backup,
                                                        addressesRead ? &parameters : nullptr);
    if (differences.isEmpty())
        return {};
    const QString question =
        QStringLiteral("The pedal's settings are not those it had before the firmware upgrade. "
                       "Put the kept settings back?\n\n") +
        differences.join(QLatin1Char('\n'));
    if (!prompts.askYesNo(question))
        return {QStringLiteral("Kept settings not put back")};
    if (!addressesRead) {
        const QString refusal =
            QStringLiteral("The kept settings cannot be put back: %1")
                .arg(effect.isEmpty() ? effectText(names, kept.backup->effectNumber) +
                                            QStringLiteral(" is not carried by the editor")
                                      : why);
        log.PrintToConsole(refusal);
        prompts.showMessage(refusal);
        return {QStringLiteral("Kept settings not put back")};
    }
    PedalProcedures::RestoreReport report;
    const ProcedureOutcome outcome = pedal.restoreSettings(
        *kept.backup, parameters, [&names](int n) { return effectText(names, n); }, &report);
    if (outcome.done())
        return {QStringLiteral("Kept settings put back"), true};
    if (!report.notTaken.isEmpty())
        return {QStringLiteral("Not taken: ") + report.notTaken.join(QStringLiteral(", "))};
    return {QStringLiteral("Kept settings not put back")};
}

} // namespace gravoc
