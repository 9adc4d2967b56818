// gravoc backup and restore: everything the device information holds, kept in a JSON file and
// written back with the messages the windows send.

#include "cli/CliFiles.h"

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

namespace {

using Assignments = std::array<std::optional<std::uint16_t>, 4>;
constexpr int Control3 = 2;
constexpr int Remote = 3;

// What a restore sends: the values that differ, the assignments and the footswitch mode when
// they differ, and what no message of the windows can set.
struct RestorePlan {
    QList<int> values; // parameter indexes
    std::optional<Assignments> assignments;
    std::optional<std::uint8_t> footswitchMode;
    QStringList notRestored;
    bool empty() const { return values.isEmpty() && !assignments && !footswitchMode; }
};

QString effectText(int number, const QString& name)
{
    return name.isEmpty() ? QStringLiteral("effect %1").arg(number)
                          : QStringLiteral("effect %1 (%2)").arg(number).arg(name);
}

// Why the backup's assignments cannot be sent as the settings window sends them: Control I and
// II only to the effect's assignable parameters, the remote footswitch only to bypass or preset.
QString assignmentRefusal(const Assignments& wanted, const ParameterSet& parameters)
{
    for (int k = 0; k < 2; ++k) {
        if (!wanted[k])
            continue;
        bool known = false;
        for (const assignable_parameter* p : parameters.assignables())
            known = known || p->address == *wanted[k];
        if (!known)
            return QStringLiteral("%1 is assigned to address %2, which is none of the effect's "
                                  "assignable parameters.")
                .arg(QLatin1String(BackupControlNames[k]), hexNumber(*wanted[k], 4));
    }
    if (wanted[Remote] && *wanted[Remote] != RemoteBypassTarget &&
        *wanted[Remote] != RemotePresetTarget)
        return QStringLiteral("The remote footswitch is assigned to address %1, neither bypass "
                              "nor preset.")
            .arg(hexNumber(*wanted[Remote], 4));
    return {};
}

RestorePlan planRestore(const DeviceBackup& backup, const DeviceBackup& held)
{
    RestorePlan plan;
    for (int n = 0; n < ParameterCount; ++n) {
        if (backup.values[n] == held.values[n])
            continue;
        if (ParameterSet::info(n).headerGroup < 0)
            plan.notRestored.append(QStringLiteral("%1 (the backup holds %2, the pedal %3)")
                                        .arg(QString(ParameterSet::info(n).windowName),
                                             playerValueText(n, backup.values[n]),
                                             playerValueText(n, held.values[n])));
        else
            plan.values.append(n);
    }
    // Control III's list offers only "Not Assigned": the window always sends it unassigned.
    Assignments wanted = backup.assignments;
    if (wanted[Control3]) {
        wanted[Control3].reset();
        if (held.assignments[Control3] != backup.assignments[Control3])
            plan.notRestored.append(
                QStringLiteral("Control III (the backup has it assigned to address %1)")
                    .arg(hexNumber(*backup.assignments[Control3], 4)));
    }
    if (wanted != held.assignments)
        plan.assignments = wanted;
    if (backup.footswitchMode != held.footswitchMode)
        plan.footswitchMode = backup.footswitchMode;
    return plan;
}

// Sends the plan with the windows' messages: the live parameters, "Assign", "Set Footswitch
// Mode". False, after saying so, when the pedal did not take one.
bool sendPlan(PedalSession& session, const RestorePlan& plan, const DeviceBackup& backup,
              const ParameterSet& parameters, Streams s)
{
    Connection::Exchange exchange(session.connection());
    const int shownBefore = session.prompts().shown();
    for (int n : plan.values) {
        sendLiveParameter(session.link(), parameters.address(n), backup.values[n]);
        if (sendFailed(session, shownBefore, QString(ParameterSet::info(n).windowName), s))
            return false;
    }
    if (plan.assignments) {
        const Assignments& a = *plan.assignments;
        const std::array<std::uint8_t, 4> flags{std::uint8_t(a[0].has_value()),
                                                std::uint8_t(a[1].has_value()), 0,
                                                std::uint8_t(a[Remote].has_value())};
        const QString text =
            assignMessage(flags, a[0].value_or(NotAssignedTarget), a[1].value_or(NotAssignedTarget),
                          a[Remote].value_or(NotAssignedTarget));
        session.log().PrintToConsole(QStringLiteral("assign message: ") + text);
        session.link().sendHexText(text, AssignMessageBytes);
        session.pacer().pause(SettingsMessagePauseMs);
        if (sendFailed(session, shownBefore, QStringLiteral("the assignments"), s))
            return false;
    }
    if (plan.footswitchMode) {
        const FootswitchPresses presses = *footswitchPressesOfMode(*plan.footswitchMode);
        const QString text =
            footswitchMessage(presses.shortPressChangesPreset, presses.longPressBypasses);
        session.log().PrintToConsole(text);
        session.link().sendHexText(text, FootswitchMessageBytes);
        // The pedal is given its time to take the message before it is asked what it holds.
        session.pacer().pause(SettingsMessagePauseMs);
        if (sendFailed(session, shownBefore, QStringLiteral("the footswitch behaviour"), s))
            return false;
    }
    return true;
}

// What the pedal reports after the restore that differs from what was sent; empty when nothing.
QStringList notTaken(const RestorePlan& plan, const DeviceBackup& backup, const DeviceBackup& now)
{
    QStringList differ;
    for (int n : plan.values) {
        if (now.values[n] != backup.values[n])
            differ.append(QString(ParameterSet::info(n).windowName));
    }
    if (plan.assignments && now.assignments != *plan.assignments)
        differ.append(QStringLiteral("the assignments"));
    if (plan.footswitchMode && now.footswitchMode != *plan.footswitchMode)
        differ.append(QStringLiteral("the footswitch mode"));
    return differ;
}

} // namespace

int runBackup(PedalSession& session, const Options& o, Streams s)
{
    if (o.positional.size() != 1)
        return usageError(s, o, QStringLiteral("backup takes one FILE"));
    const QString fileName = QFileInfo(o.positional[0]).absoluteFilePath();
    if (const int code = openAndRequestDeviceInfo(session, o, s))
        return code;
    const DeviceBackupResult taken = deviceBackupOfRecord(session.record());
    if (!taken.backup) {
        s.err << "gravoc: " << taken.refusal << " No backup was written." << Qt::endl;
        return ExitPedalFailed;
    }
    const QByteArray json = deviceBackupJson(*taken.backup);
    QString reason;
    if (!writeWholeFile(fileName, json, &reason)) {
        s.err << "gravoc: Error saving file: " << reason << Qt::endl;
        return ExitFileProblem;
    }
    const QString shown = QDir::toNativeSeparators(fileName);
    EffectLibrary effects(session.prompts());
    const int number = taken.backup->effectNumber;
    const QString effect = findEffect(effectNames(effects), {}, number);
    if (o.json)
        writeJson(s,
                  QJsonObject{{QStringLiteral("file"), shown},
                              {QStringLiteral("effect"), effect},
                              {QStringLiteral("backup"), QJsonDocument::fromJson(json).object()}});
    else
        s.out << "Settings of " << effectText(number, effect) << " backed up to " << shown << '\n';
    return ExitDone;
}

int runRestore(PedalSession& session, const Options& o, Streams s)
{
    if (o.positional.size() != 1)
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
    EffectLibrary effects(session.prompts());
    const QString effect = findEffect(effectNames(effects), {}, backup.effectNumber);
    if (effect.isEmpty()) {
        s.err << "gravoc: the backup is of effect " << backup.effectNumber
              << ", which this program does not carry. Nothing was sent." << Qt::endl;
        return ExitFileProblem;
    }
    ParameterSet parameters;
    if (!readAddresses(session, parameters, effect, s))
        return ExitFileProblem;
    if (const QString why = assignmentRefusal(backup.assignments, parameters); !why.isEmpty()) {
        s.err << "gravoc: " << QDir::toNativeSeparators(fileName) << " cannot be restored. " << why
              << " Nothing was sent." << Qt::endl;
        return ExitFileProblem;
    }

    // What the pedal holds now decides what is sent, and its effect must be the backup's.
    if (const int code = openAndRequestDeviceInfo(session, o, s))
        return code;
    const std::optional<DeviceBackup> held = deviceInfoFields(session.record());
    if (!held) {
        s.err << "gravoc: the device information holds " << session.record().size()
              << " fields, too few to compare; nothing was sent" << Qt::endl;
        return ExitPedalFailed;
    }
    if (held->effectNumber != backup.effectNumber) {
        EffectLibrary list(session.prompts());
        s.err << "gravoc: the backup was taken of " << effectText(backup.effectNumber, effect)
              << ", but the pedal runs "
              << effectText(held->effectNumber,
                            findEffect(effectNames(list), {}, held->effectNumber))
              << ". Upload the backup's effect first (gravoc upload). Nothing was sent."
              << Qt::endl;
        return ExitFileProblem;
    }
    const RestorePlan plan = planRestore(backup, *held);
    if (!sendPlan(session, plan, backup, parameters, s))
        return ExitPedalFailed;
    if (!plan.notRestored.isEmpty())
        s.err << "gravoc: not restored, as no message of the editor sets it: "
              << plan.notRestored.join(QStringLiteral("; ")) << Qt::endl;
    // The pedal's own word that it took everything.
    if (!plan.empty()) {
        if (!session.requestDeviceInfo())
            return requestFailed(s);
        const std::optional<DeviceBackup> now = deviceInfoFields(session.record());
        const QStringList differ = now ? notTaken(plan, backup, *now) : QStringList{"all"};
        if (!differ.isEmpty()) {
            s.err << "gravoc: after the restore the pedal reports other values for: "
                  << differ.join(QStringLiteral(", ")) << Qt::endl;
            return ExitPedalFailed;
        }
    }

    QJsonObject json{{QStringLiteral("file"), QDir::toNativeSeparators(fileName)},
                     {QStringLiteral("effect"), effect}};
    QJsonArray sent;
    for (int n : plan.values) {
        sent.append(valueJson(n, backup.values[n], parameters.address(n)));
        if (!o.json)
            s.out << QString(ParameterSet::info(n).windowName) << ": "
                  << playerValueText(n, backup.values[n]) << '\n';
    }
    json[QStringLiteral("sent")] = sent;
    if (plan.assignments) {
        QJsonObject assignments;
        for (int k = 0; k < 4; ++k) {
            const QString name = QLatin1String(BackupControlNames[k]);
            assignments[name] = assignmentText(parameters, true, (*plan.assignments)[k]);
            if (!o.json)
                s.out << name << ": " << assignments[name].toString() << '\n';
        }
        json[QStringLiteral("assignments")] = assignments;
    }
    if (plan.footswitchMode) {
        const QJsonObject footswitch = footswitchJson(*plan.footswitchMode);
        json[QStringLiteral("footswitch")] = footswitch;
        if (!o.json)
            s.out << footswitchText(footswitch) << '\n';
    }
    json[QStringLiteral("notRestored")] = QJsonArray::fromStringList(plan.notRestored);
    if (o.json)
        writeJson(s, json);
    else if (plan.empty())
        s.out << "Nothing sent: the pedal holds the backup's settings already" << '\n';
    return ExitDone;
}

} // namespace gravoc::cli
