// watch: the pedal read once a second, each value that changed on it told as it is found.

#include "cli/CliHandlers.h"
#include "cli/CliInterruptions.h"
#include "cli/CliSession.h"
#include "parameters/PedalChanges.h"
#include "procedures/PedalProcedures.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace gravoc::cli {

namespace {

// The time of a change: local, to the second, in the text; UTC to the millisecond in the JSON.
void tellChange(const PedalChange& change, const Options& o, Streams s)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (o.json) {
        const QJsonObject line{
            {QStringLiteral("name"), change.name()},
            {QStringLiteral("before"), valueJson(change.index, change.before)[u"value"]},
            {QStringLiteral("after"), valueJson(change.index, change.after)[u"value"]},
            {QStringLiteral("time"), now.toUTC().toString(Qt::ISODateWithMs)}};
        s.out << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n';
    } else {
        s.out << now.toString(QStringLiteral("HH:mm:ss")) << ' ' << change.text() << '\n';
    }
    // Whoever reads the lines (a pipe, a program) gets each as it is found.
    s.out.flush();
}

} // namespace

int runWatch(CliSession& session, const Options& o, Streams s)
{
    // Ctrl+C is how a watch is ended.
    Interruptions::setEndsByInterruption(true);
    DeviceInformation last;
    if (const int code = connectAndRequest(session, o, &last))
        return CliSession::interrupted() ? ExitDone : code;
    Pacer& pacer = session.pacer();
    double nextMs = pacer.nowMs() + WatchIntervalMs;
    while (!CliSession::interrupted()) {
        // The sleep between two reads ends at once on a signal (the session's pacer sees it).
        while (!CliSession::interrupted() && pacer.nowMs() < nextMs)
            pacer.waitForWake(nextMs - pacer.nowMs());
        if (CliSession::interrupted())
            break;
        nextMs = pacer.nowMs() + WatchIntervalMs;
        DeviceInformation now;
        const ProcedureOutcome outcome = session.procedures().request(&now);
        if (CliSession::interrupted())
            break;
        if (outcome.kind == ProcedureOutcome::Kind::Refused) {
            // An answer that was not one record (a burst of noise on the line) is told, and the
            // next read tries again; the connection asks twice after it.
            if (!outcome.told)
                s.err << "gravoc: " << outcome.message << Qt::endl;
            continue;
        }
        if (!outcome.done())
            return session.finish(outcome);
        for (const PedalChange& change : pedalChanges(last.fields.values, now.fields.values))
            tellChange(change, o, s);
        last = now;
    }
    return ExitDone;
}

} // namespace gravoc::cli
