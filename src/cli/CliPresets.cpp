// gravoc preset save and load: the editor's preset files, written and read as its Preset menu
// does after "Request".

#include "cli/CliHandlers.h"

#include "algorithms/EffectLibrary.h"
#include "device/HexText.h"
#include "parameters/MessageRule.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"
#include "presets/PresetFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace gravoc::cli {

namespace {

// The pedal's requested values are copied into a ParameterSet and turned into preset text. That
// text becomes the file's bytes, and the file is written whole.
int savePreset(CliSession& session, const Options& o, const QString& path, Streams s)
{
    // The editor saves the values it holds, which "Request" has brought from the pedal.
    DeviceInformation information;
    if (const int code = connectAndRequest(session, o, &information))
        return code;
    const auto* values = &information.fields.values;
    ParameterSet parameters;
    for (int n = 0; n < ParameterCount; ++n)
        parameters.setValue(n, (*values)[n]);
    // Made absolute, so the file named in errors and in the JSON is the full path.
    const QString fileName = QFileInfo(path).absoluteFilePath();
    QString reason;
    // When the write fails, only the reason on standard error and ExitFileProblem come out; no
    // value is listed.
    if (!writeWholeFile(fileName, presetFileBytes(presetText(parameters)), &reason)) {
        s.err << "gravoc: Error saving file: " << reason << Qt::endl;
        return ExitFileProblem;
    }
    QJsonArray saved;
    // The values are listed only after the file is written: with --json as one array, plain as one
    // line each.
    for (int n = 0; n < ParameterCount; ++n) {
        saved.append(valueJson(n, (*values)[n]));
        if (o.plain())
            s.out << QString(ParameterSet::info(n).windowName) << ": "
                  << playerValueText(n, (*values)[n]) << '\n';
    }
    if (o.json)
        writeJson(s, QJsonObject{{QStringLiteral("file"), QDir::toNativeSeparators(fileName)},
                                 {QStringLiteral("parameters"), saved}});
    return ExitDone;
}

int loadPreset(CliSession& session, const Options& o, const QString& path, Streams s)
{
    // The file is read and checked whole before the pedal is opened: a file that is no preset
    // sends nothing.
    const QString fileName = QFileInfo(path).absoluteFilePath();
    // A non-empty refusal means the file could not be read as a preset file. The command ends
    // before the pedal is opened.
    const PresetFileRead read = readPresetFile(fileName);
    if (!read.refusal.isEmpty()) {
        s.err << "gravoc: Error loading file: " << read.refusal << Qt::endl;
        return ExitFileProblem;
    }
    // The lines are parsed into one value per parameter. With no values, the parser's refusal is
    // shown after the file's name.
    const PresetParse parse = parsePresetLines(presetFileLines(read.bytes));
    if (!parse.values) {
        s.err << "gravoc: Error loading file: " << QDir::toNativeSeparators(fileName)
              << " is not a preset. " << parse.refusal << Qt::endl;
        return ExitFileProblem;
    }
    // Like the window's, the values are weighed against the pedal's: only a value that changes
    // goes out.
    DeviceInformation information;
    ParameterSet parameters;
    QString effect;
    if (const int code = connectToEffect(session, o, s, &information, parameters, &effect))
        return code;
    // What the pedal holds now, from the connection's device information. Each preset value is
    // compared with it.
    const auto* held = &information.fields.values;

    // The parameters a control sends as it turns reach the pedal as if it had been turned; the
    // locked ones only with --all-parameters; the others are the pedal's own settings, which the
    // editor never sends.
    PresetSent done;
    if (const int code =
            sendPresetValues(session, s, parameters, *parse.values, *held, allParametersEnabled(o),
                             &done, [&](int n, std::uint32_t value) {
                                 if (o.plain())
                                     s.out << QString(ParameterSet::info(n).windowName) << ": "
                                           << playerValueText(n, value) << '\n';
                             }))
        return code;
    const QJsonArray& sent = done.sent;
    const QList<int>& sentIndexes = done.indexes;
    QStringList unsent;
    QStringList locked;
    // Each kept-back parameter is sorted by its rule: Locked goes to `locked`, and every other
    // rule to `unsent`.
    for (const auto& [n, rule] : done.keptBack)
        (rule == MessageRule::Locked ? locked : unsent)
            .append(QString(ParameterSet::info(n).windowName));
    if (!locked.isEmpty())
        s.err << "gravoc: not sent, being locked: " << locked.join(QStringLiteral(", ")) << " ("
              << unlockAdvice() << ")" << Qt::endl;
    if (!unsent.isEmpty())
        s.err << "gravoc: not sent, being the pedal's own settings, which the editor never sends: "
              << unsent.join(QStringLiteral(", ")) << Qt::endl;
    // The pedal's own record says whether it took them, as after set and restore.
    if (!sentIndexes.isEmpty()) {
        // Only the indexes actually sent are checked against the pedal's record. When nothing was
        // sent, there is nothing to confirm.
        const auto& wanted = *parse.values;
        if (const int code = confirmTaken(session, s, [&](const DeviceBackup& now) {
                return valuesNotTaken(sentIndexes, wanted, now.values);
            }))
            return code;
    }
    // notSent lists the locked names first, then the pedal's own settings.
    if (o.json)
        writeJson(s, QJsonObject{
                         {QStringLiteral("file"), QDir::toNativeSeparators(fileName)},
                         {QStringLiteral("effect"), effect},
                         {QStringLiteral("sent"), sent},
                         {QStringLiteral("notSent"), QJsonArray::fromStringList(locked + unsent)}});
    else if (sent.isEmpty() && !o.quiet)
        s.out << "No value sent: the pedal holds the preset's live values already" << '\n';
    return ExitDone;
}

} // namespace

// The device value is turned into qint64, so every uint32 stays non-negative in the JSON.
// "address" appears only when one is passed.
QJsonObject valueJson(int index, std::uint32_t value, std::optional<std::uint16_t> address)
{
    QJsonObject object{{QStringLiteral("name"), QString(ParameterSet::info(index).windowName)},
                       {QStringLiteral("value"), playerValueJson(index, value)},
                       {QStringLiteral("deviceValue"), qint64(value)}};
    if (address)
        object[QStringLiteral("address")] = int(*address);
    return object;
}

// Walks the parameters in index order. A value equal to the held one is skipped, a value whose
// rule is not Sent is kept back, and every other value is sent live. The first message not taken
// returns at once, with `done` holding only what went before.
int sendPresetValues(CliSession& session, Streams s, const ParameterSet& parameters,
                     const std::array<std::uint32_t, ParameterCount>& values,
                     const std::array<std::uint32_t, ParameterCount>& held, bool unlocked,
                     PresetSent* done, const std::function<void(int, std::uint32_t)>& eachSent)
{
    for (int n = 0; n < ParameterCount; ++n) {
        const std::uint32_t value = values[n];
        // Equal values are skipped before the rule is asked. A locked parameter that already
        // matches is therefore not reported as kept back.
        if (value == held[n])
            continue;
        if (const MessageRule rule = messageRule(n, unlocked); rule != MessageRule::Sent) {
            done->keptBack.append({n, rule});
            continue;
        }
        const QString name(ParameterSet::info(n).windowName);
        const ProcedureOutcome outcome =
            session.procedures().sendLiveParameter(parameters.address(n), value, parameters);
        if (!outcome.done())
            return messageNotTaken(session, s, outcome, name);
        session.noteSent(name);
        done->indexes.append(n);
        done->sent.append(valueJson(n, value, parameters.address(n)));
        // The callback is optional; an empty std::function is never called.
        if (eachSent)
            eachSent(n, value);
    }
    return ExitDone;
}

int runPreset(CliSession& session, const Options& o, Streams s)
{
    // value(0) is an empty string when no words follow, which falls through to the usage error
    // below.
    const QString action = o.positional.value(0);
    if (action == QLatin1String("list")) {
        if (o.positional.size() != 1)
            return usageError(s, o, QStringLiteral("preset list takes no file"));
        return runPresetList(session, o, s);
    }
    // Save and load each need exactly one non-empty file word.
    if (o.positional.size() != 2 || o.positional[1].isEmpty() ||
        (action != QLatin1String("save") && action != QLatin1String("load")))
        return usageError(s, o, QStringLiteral("preset takes list, save FILE or load FILE"));
    return action == QLatin1String("save") ? savePreset(session, o, o.positional[1], s)
                                           : loadPreset(session, o, o.positional[1], s);
}

} // namespace gravoc::cli
