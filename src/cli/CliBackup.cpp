// gravoc backup and restore: everything the device information holds, kept in a JSON file and
// written back with the messages the windows send.

#include "cli/CliHandlers.h"

#include "algorithms/EffectLibrary.h"
#include "device/HexText.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"
#include "presets/PresetFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace gravoc::cli {

int runBackup(CliSession& session, const Options& o, Streams s)
{
    // Exactly one non-empty FILE is accepted; anything else is a usage error before the pedal is
    // opened.
    if (o.positional.size() != 1 || o.positional[0].isEmpty())
        return usageError(s, o, QStringLiteral("backup takes one FILE"));
    // Made absolute once, so the file written and the path reported name the same file whatever
    // the working directory.
    const QString fileName = QFileInfo(o.positional[0]).absoluteFilePath();
    DeviceInformation information;
    // A nonzero code from connecting or asking the pedal ends the command with that code; zero
    // means information was filled in.
    if (const int code = connectAndRequest(session, o, &information))
        return code;
    const DeviceBackupResult taken = deviceBackupOf(information);
    // When no backup can be made from what the pedal reported, the file is not touched and the
    // command ends with exit code 3.
    if (!taken.backup) {
        s.err << "gravoc: " << taken.refusal << " No backup was written." << Qt::endl;
        return ExitPedalFailed;
    }
    // What the pedal holds is kept as it is, even a value none of its parameter's.
    for (const QString& unusual : taken.unusual)
        s.err << "gravoc: kept as the pedal holds it: " << unusual << Qt::endl;
    // The JSON is built once and is both written to disk and parsed back for the --json report, so
    // the report holds the same content as the file.
    const QByteArray json = deviceBackupJson(*taken.backup);
    QString reason;
    if (!writeWholeFile(fileName, json, &reason)) {
        s.err << "gravoc: Error saving file: " << reason << Qt::endl;
        return ExitFileProblem;
    }
    const QString shown = QDir::toNativeSeparators(fileName);
    EffectLibrary effects(session.prompts());
    const QStringList names = effectNames(effects);
    const int number = taken.backup->effectNumber;
    // An effect number this program does not know leaves the name empty, which textOrNull reports
    // as null in JSON.
    const QString effect = findEffect(names, {}, number);
    if (o.json)
        writeJson(s,
                  QJsonObject{{QStringLiteral("file"), shown},
                              {QStringLiteral("effect"), textOrNull(effect)},
                              {QStringLiteral("backup"), QJsonDocument::fromJson(json).object()}});
    else if (!o.quiet)
        s.out << "Settings of " << effectText(names, number) << " backed up to " << shown << '\n';
    return ExitDone;
}

int runRestore(CliSession& session, const Options& o, Streams s)
{
    if (o.positional.size() != 1 || o.positional[0].isEmpty())
        return usageError(s, o, QStringLiteral("restore takes one FILE"));
    const QString fileName = QFileInfo(o.positional[0]).absoluteFilePath();
    // The file, its effect and its assignments are checked before the pedal is opened: a backup
    // that cannot be written back sends nothing.
    const DeviceBackupResult read = readDeviceBackupFile(fileName);
    if (!read.backup) {
        s.err << "gravoc: " << read.refusal << " Nothing was sent." << Qt::endl;
        return ExitFileProblem;
    }
    const DeviceBackup& backup = *read.backup;
    for (const QString& unusual : read.unusual)
        s.err << "gravoc: restored as the backup holds it: " << unusual << Qt::endl;
    EffectLibrary effects(session.prompts());
    const QStringList names = effectNames(effects);
    const QString effect = findEffect(names, {}, backup.effectNumber);
    // Without a known effect there is no set of addresses to send to, so the restore ends with
    // exit code 4 before any connection.
    if (effect.isEmpty()) {
        s.err << "gravoc: the backup is of effect " << backup.effectNumber
              << ", which this program does not carry. Nothing was sent." << Qt::endl;
        return ExitFileProblem;
    }
    ParameterSet parameters;
    // A failure here ends with exit code 4, still before the pedal is opened.
    if (!readAddresses(session, parameters, effect, s))
        return ExitFileProblem;
    if (const QString why = restoreRefusal(backup, parameters); !why.isEmpty()) {
        s.err << "gravoc: " << QDir::toNativeSeparators(fileName) << " cannot be restored. " << why
              << " Nothing was sent." << Qt::endl;
        return ExitFileProblem;
    }

    // What the pedal holds now decides what is sent; the core checks that it runs the backup's
    // effect, sends what differs and asks the pedal again.
    if (const int code = session.connect(o.serialNumber, o.driver.extraPorts))
        return code;
    PedalProcedures::RestoreReport report;
    const ProcedureOutcome outcome = session.procedures().restoreSettings(
        backup, parameters, allParametersEnabled(o),
        [&names](int number) { return effectText(names, number); }, &report);
    // Every message that went out is recorded, even when the restore then failed, so that what
    // reached the pedal can be told.
    for (const QString& what : report.sent)
        session.noteSent(what);
    const RestorePlan& plan = report.plan;
    // Values that were not restored are told even when the outcome failed; when the plan leaves
    // something locked, the unlock advice is added in parentheses.
    if (!plan.notRestored.isEmpty())
        s.err << "gravoc: not restored: " << plan.notRestoredLines().join(QStringLiteral("; "))
              << (plan.leavesLocked() ? QStringLiteral(" (") + unlockAdvice() + QLatin1Char(')')
                                      : QString())
              << Qt::endl;
    // A restore that did not end well takes its exit code and message from the session, and
    // nothing is written to standard output.
    if (!outcome.done())
        return session.finish(outcome);

    QJsonObject json{{QStringLiteral("file"), QDir::toNativeSeparators(fileName)},
                     {QStringLiteral("effect"), effect}};
    QJsonArray sent;
    for (int n : plan.values) {
        // Each sent value is reported with the backup's value and the address of its parameter for
        // the effect in use.
        sent.append(valueJson(n, backup.values[n], parameters.address(n)));
        if (o.plain())
            s.out << QString(ParameterSet::info(n).windowName) << ": "
                  << playerValueText(n, backup.values[n]) << '\n';
    }
    json[QStringLiteral("sent")] = sent;
    if (plan.assignments) {
        QJsonObject assignments;
        // The four assignable controls, in the order of ControlNames.
        for (int k = 0; k < 4; ++k) {
            const QString name = QLatin1String(DeviceInformation::ControlNames[k]);
            assignments[name] = assignmentJson(parameters, true, (*plan.assignments)[k]);
            if (o.plain())
                s.out << name << ": " << assignmentText(parameters, true, (*plan.assignments)[k])
                      << '\n';
        }
        json[QStringLiteral("assignments")] = assignments;
    }
    if (plan.footswitchMode) {
        const QJsonObject footswitch = footswitchJson(*plan.footswitchMode);
        json[QStringLiteral("footswitch")] = footswitch;
        if (o.plain())
            s.out << footswitchText(footswitch) << '\n';
    }
    // Always present in the JSON, as an empty array when everything was restored.
    json[QStringLiteral("notRestored")] = QJsonArray::fromStringList(plan.notRestoredLines());
    if (o.json)
        writeJson(s, json);
    else if (plan.empty() && !o.quiet)
        s.out << "Nothing sent: the pedal holds the backup's settings already" << '\n';
    return ExitDone;
}

} // namespace gravoc::cli
