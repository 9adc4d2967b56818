// gravoc setlist show and play: a set list of the editor listed, and stepped through on the pedal
// one Return at a time, each step confirmed by the pedal's own record.

#include "cli/CliHandlers.h"

#include "parameters/MessageRule.h"
#include "parameters/PlayerValues.h"
#include "presets/SetList.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace gravoc::cli {

namespace {

// Where the entry's preset file stands beside the values the list keeps: "same", "changed" (the
// file holds other values now), "gone" (renamed, deleted or no preset any more) or "none" (the
// entry came from no file). The list plays its own values in every case.
QString fileState(const SetListEntry& entry)
{
    if (entry.file.isEmpty())
        return QStringLiteral("none");
    const std::optional<SetListEntry> now = setListEntryOfPresetFile(entry.file, nullptr);
    if (!now)
        return QStringLiteral("gone");
    return now->values == entry.values ? QStringLiteral("same") : QStringLiteral("changed");
}

// The list read, or the exit code after saying why not.
int readList(const QString& path, Streams s, SetList* list)
{
    const SetListResult read = readSetListFile(QFileInfo(path).absoluteFilePath());
    if (!read.list) {
        s.err << "gravoc: " << read.refusal << Qt::endl;
        return ExitFileProblem;
    }
    *list = *read.list;
    return ExitDone;
}

int showSetList(const Options& o, const QString& path, Streams s)
{
    SetList list;
    if (const int code = readList(path, s, &list))
        return code;
    QJsonArray presets;
    const int width = int(QString::number(list.entries.size()).size());
    for (qsizetype i = 0; i < list.entries.size(); ++i) {
        const SetListEntry& entry = list.entries[i];
        const QString state = fileState(entry);
        QJsonArray parameters;
        for (int n = 0; n < ParameterCount; ++n)
            parameters.append(valueJson(n, entry.values[n]));
        presets.append(QJsonObject{{QStringLiteral("position"), int(i) + 1},
                                   {QStringLiteral("name"), entry.name},
                                   {QStringLiteral("file"), textOrNull(entry.file)},
                                   {QStringLiteral("fileState"), state},
                                   {QStringLiteral("parameters"), parameters}});
        if (!o.plain())
            continue;
        s.out << QString::number(i + 1).rightJustified(width) << "  " << entry.name;
        if (state == QLatin1String("gone"))
            s.out << "  (its preset file is gone; the list plays the values it keeps)";
        else if (state == QLatin1String("changed"))
            s.out << "  (its preset file holds other values now; the list plays the values it "
                     "keeps)";
        s.out << '\n';
    }
    if (o.plain() && list.entries.isEmpty())
        s.out << "The set list holds no preset\n";
    if (o.json)
        writeJson(s, QJsonObject{{QStringLiteral("file"),
                                  QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())},
                                 {QStringLiteral("presets"), presets}});
    return ExitDone;
}

// What one step did: the values sent, those the rule kept back (where the pedal holds another),
// and what the pedal's record said of them afterwards.
struct Step {
    QJsonArray sent;
    QStringList notSent;
    QStringList notConfirmed;
};

// Sends the entry's values that differ from what the pedal holds and that a message may set, then
// reads the pedal's record into `held`: ExitDone with the step told, or the exit code.
int playStep(CliSession& session, const Options& o, const ParameterSet& parameters,
             const SetListEntry& entry, PresetValues* held, Step* step, Streams s)
{
    const bool unlocked = allParametersEnabled(o);
    PresetSent done;
    if (const int code =
            sendPresetValues(session, s, parameters, entry.values, *held, unlocked, &done))
        return code;
    step->sent = done.sent;
    for (const auto& [n, rule] : done.keptBack)
        step->notSent << QStringLiteral("%1 (%2)").arg(QString(ParameterSet::info(n).windowName),
                                                       notSentReason(rule));
    // The pedal's own record says what it holds now, whatever was sent or not.
    DeviceInformation now;
    if (const int code = session.request(&now))
        return code;
    *held = now.fields.values;
    step->notConfirmed = stepNotConfirmed(entry.values, *held, unlocked);
    return ExitDone;
}

int playSetList(CliSession& session, const Options& o, const QString& path, Streams s)
{
    SetList list;
    if (const int code = readList(path, s, &list))
        return code;
    if (list.entries.isEmpty()) {
        s.err << "gravoc: " << QDir::toNativeSeparators(path) << " holds no preset to play"
              << Qt::endl;
        return ExitFileProblem;
    }
    DeviceInformation information;
    ParameterSet parameters;
    QString effect;
    if (const int code = connectToEffect(session, o, s, &information, parameters, &effect))
        return code;
    PresetValues held = information.fields.values;
    const qsizetype count = list.entries.size();
    const auto announce = [&](qsizetype next) {
        if (o.quiet)
            return;
        if (next < count)
            s.err << "Next: " << next + 1 << '/' << count << ' ' << list.entries[next].name
                  << " (Return)" << Qt::endl;
        else
            s.err << "End of the set list (Return or q ends)" << Qt::endl;
    };
    if (!o.quiet)
        s.err << "Set list " << QFileInfo(path).fileName() << ": " << count
              << (count == 1 ? " preset" : " presets")
              << ". Return sends the next; b the one before; a number that one; q ends."
              << Qt::endl;
    announce(0);

    QJsonArray steps;
    bool allConfirmed = true;
    qsizetype current = -1;
    QString line;
    while (s.readLine && s.readLine(&line) && !CliSession::interrupted()) {
        const QString typed = line.trimmed();
        if (typed.compare(QLatin1String("q"), Qt::CaseInsensitive) == 0)
            break;
        qsizetype target = current + 1;
        bool isNumber = false;
        const int number = typed.toInt(&isNumber);
        if (typed.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0)
            target = std::max<qsizetype>(current - 1, 0);
        else if (isNumber)
            target = number - 1;
        else if (!typed.isEmpty()) {
            s.err << "gravoc: \"" << typed << "\" is no step: Return, b, 1 to " << count << " or q"
                  << Qt::endl;
            continue;
        }
        if (target >= count && !isNumber)
            break; // Return past the last preset ends the play
        if (target < 0 || target >= count) {
            s.err << "gravoc: the set list has presets 1 to " << count << Qt::endl;
            continue;
        }
        current = target;
        const SetListEntry& entry = list.entries[current];
        Step step;
        if (const int code = playStep(session, o, parameters, entry, &held, &step, s))
            return code;
        const bool confirmed = step.notConfirmed.isEmpty();
        allConfirmed = allConfirmed && confirmed;
        steps.append(QJsonObject{
            {QStringLiteral("position"), int(current) + 1},
            {QStringLiteral("name"), entry.name},
            {QStringLiteral("sent"), step.sent},
            {QStringLiteral("notSent"), QJsonArray::fromStringList(step.notSent)},
            {QStringLiteral("confirmed"), confirmed},
            {QStringLiteral("notConfirmed"), QJsonArray::fromStringList(step.notConfirmed)}});
        if (o.plain()) {
            s.out << current + 1 << '/' << count << ' ' << entry.name << ": " << step.sent.size()
                  << " sent, "
                  << (confirmed ? QStringLiteral("confirmed by the pedal")
                                : QStringLiteral("NOT CONFIRMED: ") +
                                      step.notConfirmed.join(QStringLiteral("; ")));
            if (!step.notSent.isEmpty())
                s.out << "; not sent: " << step.notSent.join(QStringLiteral(", "));
            s.out << Qt::endl;
        }
        if (!confirmed)
            s.err << "gravoc: step " << current + 1 << " (" << entry.name
                  << ") is not confirmed: " << step.notConfirmed.join(QStringLiteral("; "))
                  << Qt::endl;
        announce(current + 1);
    }
    if (o.json)
        writeJson(s, QJsonObject{{QStringLiteral("file"),
                                  QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())},
                                 {QStringLiteral("effect"), effect},
                                 {QStringLiteral("steps"), steps}});
    return allConfirmed ? ExitDone : ExitPedalFailed;
}

} // namespace

int runSetList(CliSession& session, const Options& o, Streams s)
{
    const QString action = o.positional.value(0);
    if (o.positional.size() != 2 || o.positional[1].isEmpty() ||
        (action != QLatin1String("show") && action != QLatin1String("play")))
        return usageError(s, o, QStringLiteral("setlist takes show FILE or play FILE"));
    return action == QLatin1String("show") ? showSetList(o, o.positional[1], s)
                                           : playSetList(session, o, o.positional[1], s);
}

} // namespace gravoc::cli
