// gravoc preset save and load: the editor's preset files, written and read as its Preset menu
// does after "Request".

#include "cli/CliFiles.h"

#include "algorithms/EffectLibrary.h"
#include "device/HexText.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"
#include "presets/PresetFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace gravoc::cli {

namespace {

// The values the pedal reports, after saying why when its record holds too few fields.
std::optional<std::array<std::uint32_t, ParameterCount>> reportedValues(PedalSession& session,
                                                                        Streams s)
{
    const QByteArray& record = session.record();
    if (!recordHolds(record, ParameterValuesField, ParameterValueFieldCount)) {
        s.err << "gravoc: the device information holds " << record.size()
              << " fields, too few for the values" << Qt::endl;
        return std::nullopt;
    }
    return reportedParameterValues(record, ParameterValuesField);
}

int savePreset(PedalSession& session, const Options& o, const QString& path, Streams s)
{
    // The editor saves the values it holds, which "Request" has brought from the pedal.
    if (const int code = openAndRequestDeviceInfo(session, o, s))
        return code;
    const auto values = reportedValues(session, s);
    if (!values)
        return ExitPedalFailed;
    ParameterSet parameters;
    for (int n = 0; n < ParameterCount; ++n)
        parameters.setValue(n, (*values)[n]);
    const QString fileName = QFileInfo(path).absoluteFilePath();
    QString reason;
    if (!writeWholeFile(fileName, presetFileBytes(presetText(parameters)), &reason)) {
        s.err << "gravoc: Error saving file: " << reason << Qt::endl;
        return ExitFileProblem;
    }
    QJsonArray saved;
    for (int n = 0; n < ParameterCount; ++n) {
        saved.append(valueJson(n, (*values)[n]));
        if (!o.json)
            s.out << QString(ParameterSet::info(n).windowName) << ": "
                  << playerValueText(n, (*values)[n]) << '\n';
    }
    if (o.json)
        writeJson(s, QJsonObject{{QStringLiteral("file"), QDir::toNativeSeparators(fileName)},
                                 {QStringLiteral("parameters"), saved}});
    return ExitDone;
}

int loadPreset(PedalSession& session, const Options& o, const QString& path, Streams s)
{
    // The file is read and checked whole before the pedal is opened: a file that is no preset
    // sends nothing.
    const QString fileName = QFileInfo(path).absoluteFilePath();
    const PresetFileRead read = readPresetFile(fileName);
    if (!read.refusal.isEmpty()) {
        s.err << "gravoc: Error loading file: " << read.refusal << Qt::endl;
        return ExitFileProblem;
    }
    const PresetParse parse = parsePresetLines(presetFileLines(read.bytes));
    if (!parse.values) {
        s.err << "gravoc: Error loading file: " << QDir::toNativeSeparators(fileName)
              << " is not a preset. " << parse.refusal << Qt::endl;
        return ExitFileProblem;
    }
    EffectLibrary effects(session.prompts());
    const QStringList names = effectNames(effects);
    if (!o.effect.isEmpty() && findEffect(names, o.effect, -1).isEmpty())
        return usageError(s, o,
                          QStringLiteral("no effect is called \"%1\"; there are: %2")
                              .arg(o.effect, names.join(QStringLiteral(", "))));

    // Like the window's, the values are weighed against the pedal's: only a value that changes
    // goes out.
    if (const int code = openAndRequestDeviceInfo(session, o, s))
        return code;
    const auto held = reportedValues(session, s);
    if (!held)
        return ExitPedalFailed;
    ParameterSet parameters;
    QString effect;
    if (const int code = effectAddresses(session, o, names, parameters, &effect, s))
        return code;

    // The parameters a control sends as it turns reach the pedal as if it had been turned; the
    // others are the pedal's own settings, which the editor never sends.
    Connection::Exchange exchange(session.connection());
    const int shownBefore = session.prompts().shown();
    QJsonArray sent;
    QStringList unsent;
    for (int n = 0; n < ParameterCount; ++n) {
        const std::uint32_t value = (*parse.values)[n];
        if (value == (*held)[n])
            continue;
        const QString name(ParameterSet::info(n).windowName);
        if (!isLiveParameter(n)) {
            unsent.append(name);
            continue;
        }
        sendLiveParameter(session.link(), parameters.address(n), value);
        if (sendFailed(session, shownBefore, name, s))
            return ExitPedalFailed;
        sent.append(valueJson(n, value, parameters.address(n)));
        if (!o.json)
            s.out << name << ": " << playerValueText(n, value) << '\n';
    }
    if (!unsent.isEmpty())
        s.err << "gravoc: not sent, being the pedal's own settings, which the editor never sends: "
              << unsent.join(QStringLiteral(", ")) << Qt::endl;
    if (o.json)
        writeJson(s, QJsonObject{{QStringLiteral("file"), QDir::toNativeSeparators(fileName)},
                                 {QStringLiteral("effect"), effect},
                                 {QStringLiteral("sent"), sent},
                                 {QStringLiteral("notSent"), QJsonArray::fromStringList(unsent)}});
    else if (sent.isEmpty())
        s.out << "No value sent: the pedal holds the preset's live values already" << '\n';
    return ExitDone;
}

} // namespace

QJsonObject valueJson(int index, std::uint32_t value, std::optional<std::uint16_t> address)
{
    QJsonObject object{{QStringLiteral("name"), QString(ParameterSet::info(index).windowName)},
                       {QStringLiteral("value"), playerValueText(index, value)},
                       {QStringLiteral("deviceValue"), hexNumber(value, 8)}};
    if (address)
        object[QStringLiteral("address")] = hexNumber(*address, 4);
    return object;
}

int runPreset(PedalSession& session, const Options& o, Streams s)
{
    const QString action = o.positional.value(0);
    if (o.positional.size() != 2 ||
        (action != QLatin1String("save") && action != QLatin1String("load")))
        return usageError(s, o, QStringLiteral("preset takes save FILE or load FILE"));
    return action == QLatin1String("save") ? savePreset(session, o, o.positional[1], s)
                                           : loadPreset(session, o, o.positional[1], s);
}

} // namespace gravoc::cli
