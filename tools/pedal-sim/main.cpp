// gravoc-pedal-sim: the simulated pedal on a pseudo-terminal, for running the editor (or a test)
// without the hardware. The first line on stdout is the port to give the editor (--port), then
// one line for every message the pedal receives and every frame its bootloader receives.

#include "PtyPedalServer.h"
#include "parameters/ParameterModel.h"
#include "parameters/PlayerValues.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace gravoc;

namespace {

// The write end of the pipe the signal handler wakes the event loop through.
int g_signalPipe[2] = {-1, -1};

// Hands the signal's number to the event loop.
extern "C" void onSignal(int signal)
{
    // The handler can run between a failing call and the code that reads errno, and the write
    // below may change errno, so errno is put back before returning.
    const int savedErrno = errno;
    // The signal's number travels as one byte; the reader in main switches on that byte to tell
    // SIGUSR1 and SIGUSR2 from the quitting signals.
    const char byte = static_cast<char>(signal);
    // The write end is non-blocking, so when the pipe is full the byte is lost rather than the
    // handler stalling inside the signal; the result is ignored for that reason.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Routes SIGINT and SIGTERM (quit), SIGUSR1 (unplug) and SIGUSR2 (plug back in) into the event
// loop through a pipe. False on failure.
bool catchSignals()
{
    // The pipe exists before any handler is installed, so a signal arriving during setup never
    // writes to a descriptor of -1.
    if (::pipe(g_signalPipe) != 0)
        return false;
    // Both ends become non-blocking: the read end so the notifier's read never stalls the event
    // loop, the write end for the handler above; close-on-exec keeps them out of any program
    // started from here.
    for (int fd : g_signalPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    // The struct is zeroed first, so no flag is set other than those chosen below.
    struct sigaction action {};
    // With SA_RESTART, slow system calls interrupted by these signals are restarted instead of
    // failing with EINTR.
    action.sa_handler = onSignal;
    // An empty mask blocks no further signals while the handler runs.
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Whoever reads our stdout may go first; the pedal carries on without its log.
    std::signal(SIGPIPE, SIG_IGN);
    // The && stops at the first failure, and the caller then reports errno, which still holds the
    // failing call's error.
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGUSR1, &action, nullptr) == 0 &&
           ::sigaction(SIGUSR2, &action, nullptr) == 0;
}

// Points the symbolic link at `target`, replacing what was there in one step, as udev keeps the
// names under /dev/serial/by-id. Empty on success, else what went wrong.
QString pointLink(const QString& link, const QString& target)
{
    // The temporary name sits next to the link, for example /tmp/pedal.new for /tmp/pedal, so that
    // the rename stays within one directory and replaces the old link in a single step.
    const QByteArray temporary = (link + QStringLiteral(".new")).toLocal8Bit();
    ::unlink(temporary.constData());
    // If symlink fails the rename is not tried; either way errno belongs to the call that failed,
    // and the message reports it.
    if (::symlink(target.toLocal8Bit().constData(), temporary.constData()) != 0 ||
        ::rename(temporary.constData(), link.toLocal8Bit().constData()) != 0)
        return QStringLiteral("cannot link %1 to %2: %3")
            .arg(link, target, QString::fromLocal8Bit(std::strerror(errno)));
    // An empty string means success; callers test isEmpty().
    return {};
}

// One line on stdout, out at once: the reader acts on each line as it comes.
// With --timestamps every line after the port's starts with the time since the start, "[12345.678]
// " in milliseconds: what a benchmark reads the pedal's side of an exchange from.
QElapsedTimer g_clock;
// main turns this off while it prints the port line, then restores it.
bool g_timestamps = false;

// The line goes out whole and is flushed at once. Because SIGPIPE is ignored, a reader that has
// gone away makes these writes fail instead of ending the process.
void printLine(const QByteArray& line)
{
    if (g_timestamps) {
        char stamp[32];
        // Nanoseconds over 1e6 give milliseconds with three decimals: 12345678901 ns prints as
        // "[12345.679] ".
        std::snprintf(stamp, sizeof stamp, "[%.3f] ", double(g_clock.nsecsElapsed()) / 1e6);
        std::fputs(stamp, stdout);
    }
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    // Without this flush, stdout to a pipe would be fully buffered, and the reader would see lines
    // late or in batches.
    std::fflush(stdout);
}

// One line on stderr, under the tool's name.
void warn(const QString& message)
{
    // The message is converted to local 8-bit text for stderr.
    std::fprintf(stderr, "gravoc-pedal-sim: %s\n", qPrintable(message));
}

// Used while setting up: std::exit ends the process without unwinding main's stack.
[[noreturn]] void fail(const QString& message)
{
    warn(message);
    std::exit(1);
}

// Accepts only 0 to max inclusive. toInt fails on non-digits and on values too large for an int,
// so "--delay 700000" and "--delay 5ms" are both rejected. The first name of the option goes into
// the message.
int numberOption(const QCommandLineParser& parser, const QCommandLineOption& option, int max)
{
    bool ok = false;
    const QString text = parser.value(option);
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > max) {
        fail(QStringLiteral("--%1 takes a number from 0 to %2, not \"%3\"")
                 .arg(option.names().constFirst())
                 .arg(max)
                 .arg(text));
    }
    return value;
}

// Turns text such as "0d0a" or "0D0A" into the bytes 0D 0A.
QByteArray hexOption(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    // Latin-1 is enough, since valid hex digits are all ASCII.
    const QByteArray text = parser.value(option).toLatin1();
    const auto result = QByteArray::fromHex(text);
    // fromHex skips what is not hex; the round trip catches it.
    if (text.isEmpty() || result.toHex().compare(text, Qt::CaseInsensitive) != 0) {
        // "0D 0A" fails here: fromHex drops the space, and "0d0a" does not match the text given.
        // Empty text fails too, because it would otherwise pass as an empty byte array.
        fail(QStringLiteral("--%1 takes hex bytes such as 0D0A, not \"%2\"")
                 .arg(option.names().constFirst(), QString::fromLatin1(text)));
    }
    return result;
}

// Writes the pedal's flash to a file. Empty on success, else what went wrong.
QString dumpFlash(const QString& path, const QByteArray& flash)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // dump leaves an older file at that path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(flash) != flash.size() || !file.commit())
        return QStringLiteral("cannot write the flash to %1: %2").arg(path, file.errorString());
    return {};
}

// A knob of the pedal and the value it is turned to, in parameter order and device units.
struct KnobTurn {
    // The parameter's position, as parameterIndexByName gives it.
    int index = 0;
    // The value in device units, as deviceValueOfText converts it.
    std::uint32_t value = 0;
};

// "Input Level=256": the name as the settings window shows it, the value in its units.
std::optional<KnobTurn> knobTurnOfText(const QString& text, QString* why)
{
    // equals > 0 demands a name before the '='; "=5" and text with no '=' (indexOf gives -1) both
    // give nullopt.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const std::optional<int> index =
        equals > 0 ? parameterIndexByName(text.left(equals).trimmed()) : std::nullopt;
    if (!index)
        return std::nullopt;
    const std::optional<std::uint32_t> value =
        deviceValueOfText(*index, text.mid(equals + 1).trimmed(), why);
    if (!value)
        return std::nullopt;
    return KnobTurn{*index, *value};
}

// Turns the knob and prints it, with the name the settings window shows and the value shown back
// in that window's units.
void turnKnob(PedalSimulator& pedal, const KnobTurn& knob)
{
    pedal.turnKnob(knob.index, knob.value);
    printLine(
        QStringLiteral("turned %1=%2")
            .arg(ParameterSet::info(knob.index).windowName, playerValueText(knob.index, knob.value))
            .toUtf8());
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before the parser processes it and before any notifier or
    // timer below is made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gravoc-pedal-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GRAVOC_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a simulated Gravoc pedal on a pseudo-terminal.\n"
        "Prints the port (such as /dev/pts/3) as the first line, then \"rx <HEX>\" for every\n"
        "message the pedal receives (\"rx image <N> bytes <HEX>\" for an algorithm image), and\n"
        "\"boot <HEX>\" for every frame its bootloader receives (\"boot <N> bytes <HEX>\" for a\n"
        "data block). The synchronisation byte 0x7F starts the bootloader; Go starts the firmware\n"
        "in the flash, whose version marker gives the firmware version. When the last program\n"
        "that opened the port closes it, the pedal is switched off and on (Linux); \"power\n"
        "cycle\" is printed when that ends its bootloader.\n"
        "Bootloader frames are counted from 0 (the first synchronisation byte) for the faults.\n"
        "SIGUSR1 pulls the pedal's cable: the pseudo-terminal is closed, \"unplugged\" is\n"
        "printed. SIGUSR2 plugs it back in on a new pseudo-terminal: \"plugged <PORT>\" is\n"
        "printed. With --link the port also has a name that stays, as under /dev/serial/by-id.\n"
        "Ends on SIGINT or SIGTERM."));
    parser.addHelpOption();
    // Ten minutes, the upper bound for every option given in milliseconds.
    constexpr int MaxMs = 600000;
    const QCommandLineOption noAnswer(QStringLiteral("no-answer"),
                                      QStringLiteral("Take messages but never answer."));
    const QCommandLineOption delay(
        QStringLiteral("delay"),
        QStringLiteral("Time from a request to the firmware's answer (default %1); the "
                       "bootloader answers at once.")
            .arg(PedalFaults{}.replyDelayMs),
        QStringLiteral("ms"));
    const QCommandLineOption split(
        QStringLiteral("split"), QStringLiteral("Send answers in two parts, split after n bytes."),
        QStringLiteral("n"));
    const QCommandLineOption splitGap(
        QStringLiteral("split-gap"),
        QStringLiteral("Time between the two parts of a split answer (default %1).")
            .arg(PedalFaults{}.splitGapMs),
        QStringLiteral("ms"));
    const QCommandLineOption garbage(
        QStringLiteral("garbage"),
        QStringLiteral("Answer the device-information request with these bytes."),
        QStringLiteral("hex"));
    const QCommandLineOption recordFields(
        QStringLiteral("record-fields"),
        QStringLiteral("Send only the first n fields of the device-information record."),
        QStringLiteral("n"));
    // 115200 baud carries 11,520 bytes per second because each 8N1 byte takes ten bits: a start
    // bit, eight data bits and a stop bit.
    const QCommandLineOption wireSpeed(
        QStringLiteral("wire-speed"),
        QStringLiteral("Let answers trickle out at 11,520 bytes per second, as at 115200 baud; "
                       "the bootloader also takes what it receives at that speed."));
    const QCommandLineOption ignoreAddress(
        QStringLiteral("ignore-address"),
        QStringLiteral("Take live parameter messages to this address (four hex digits) but keep "
                       "the value held."),
        QStringLiteral("hex"));
    const QCommandLineOption uploadAnswer(
        QStringLiteral("upload-answer"),
        QStringLiteral("Answer an algorithm image with these bytes (default: \"Upload "
                       "successful\" CR LF); \"none\": no answer."),
        QStringLiteral("hex"));
    const QCommandLineOption firmwareVersion(
        QStringLiteral("firmware-version"),
        QStringLiteral("The firmware version the pedal reports, 0 to 255 (default %1).")
            .arg(PedalState{}.firmwareVersion),
        QStringLiteral("n"));
    const QCommandLineOption exitOnStdinEof(
        QStringLiteral("exit-on-stdin-eof"),
        QStringLiteral("End when stdin is closed (otherwise stdin is ignored)."));
    const QCommandLineOption bootloader(
        QStringLiteral("bootloader"),
        QStringLiteral("Start in the bootloader, as with the boot pin held: every power cycle "
                       "comes back there."));
    const QCommandLineOption nackAtFrame(
        QStringLiteral("nack-at-frame"),
        QStringLiteral("The bootloader refuses frame k with a NACK and does not carry it out."),
        QStringLiteral("k"));
    const QCommandLineOption silentFromFrame(
        QStringLiteral("silent-from-frame"),
        QStringLiteral("The bootloader answers nothing from frame k on."), QStringLiteral("k"));
    const QCommandLineOption garbageAtFrame(
        QStringLiteral("garbage-at-frame"),
        QStringLiteral("The bootloader carries out frame k but answers 0x%1 instead of ACK.")
            .arg(BootloaderFaults{}.garbageByte, 2, 16, QLatin1Char('0')),
        QStringLiteral("k"));
    const QCommandLineOption eraseMs(
        QStringLiteral("erase-ms"),
        QStringLiteral("Time a global erase takes before its ACK (default %1).")
            .arg(BootloaderFaults{}.eraseMs),
        QStringLiteral("ms"));
    const QCommandLineOption writeMs(
        QStringLiteral("write-ms"),
        QStringLiteral("Time the flash takes to program a written block before its ACK "
                       "(default 0)."),
        QStringLiteral("ms"));
    const QCommandLineOption dumpFlashTo(
        QStringLiteral("dump-flash"),
        QStringLiteral("Write the 128 KiB flash (from 0x08000000) to this file on the way out."),
        QStringLiteral("file"));
    const QCommandLineOption keepPower(
        QStringLiteral("keep-power"),
        QStringLiteral("The pedal has its own power: closing the port does not switch it off, and "
                       "its bootloader stays inside the frame it was reading."));
    const QCommandLineOption hold(
        QStringLiteral("hold"),
        QStringLiteral("Start holding this value, as if set on the pedal, in the units the "
                       "settings window shows (\"Input Level=700\", Range=5). May be given more "
                       "than once."),
        QStringLiteral("name=value"));
    const QCommandLineOption turn(
        QStringLiteral("turn"),
        QStringLiteral("Values the pedal's own knobs are turned to, one after the other and again "
                       "from the first, every --turn-every ms, in the units the settings window "
                       "shows (\"Input Level=256\"). May be given more than once. Each turn prints "
                       "\"turned NAME=VALUE\". A line \"turn NAME=VALUE\" on stdin turns a knob "
                       "too."),
        QStringLiteral("name=value"));
    const QCommandLineOption turnEvery(
        QStringLiteral("turn-every"),
        QStringLiteral("Turn the next of the --turn values this often (default: never)."),
        QStringLiteral("ms"));
    const QCommandLineOption link(
        QStringLiteral("link"),
        QStringLiteral("Keep a symbolic link at this path to the port while the pedal is plugged "
                       "in; it goes while unplugged and on the way out."),
        QStringLiteral("path"));
    const QCommandLineOption timestamps(
        QStringLiteral("timestamps"),
        QStringLiteral("Start every line printed after the port with the milliseconds since the "
                       "start, in brackets."));
    // Help lists the options in this order.
    parser.addOptions({timestamps,
                       noAnswer,
                       delay,
                       split,
                       splitGap,
                       garbage,
                       recordFields,
                       wireSpeed,
                       ignoreAddress,
                       uploadAnswer,
                       firmwareVersion,
                       exitOnStdinEof,
                       bootloader,
                       nackAtFrame,
                       silentFromFrame,
                       garbageAtFrame,
                       eraseMs,
                       writeMs,
                       dumpFlashTo,
                       keepPower,
                       link,
                       hold,
                       turn,
                       turnEvery});
    // process() handles --help itself and exits on an unknown option.
    parser.process(app);
    // The tool takes no positional arguments; the first one found is named in the error.
    if (!parser.positionalArguments().isEmpty())
        fail(QStringLiteral("unexpected argument \"%1\"")
                 .arg(parser.positionalArguments().constFirst()));

    g_timestamps = parser.isSet(timestamps);
    // Started before anything is printed, so the stamps count from setup.
    g_clock.start();
    PtyPedalServer server;
    server.setKeepsPower(parser.isSet(keepPower));
    // All faults are set here, before open(), so they are in place before the editor can send
    // anything.
    PedalFaults& faults = server.pedal().faults();
    faults.noAnswer = parser.isSet(noAnswer);
    faults.wireSpeed = parser.isSet(wireSpeed);
    if (parser.isSet(delay))
        faults.replyDelayMs = numberOption(parser, delay, MaxMs);
    // At most 1 << 24, that is 16,777,216 bytes.
    if (parser.isSet(split))
        faults.splitAfter = numberOption(parser, split, 1 << 24);
    if (parser.isSet(splitGap))
        faults.splitGapMs = numberOption(parser, splitGap, MaxMs);
    if (parser.isSet(garbage))
        faults.garbage = hexOption(parser, garbage);
    // At most 1 << 16, that is 65,536 fields.
    if (parser.isSet(recordFields))
        faults.recordFields = numberOption(parser, recordFields, 1 << 16);
    if (parser.isSet(ignoreAddress)) {
        const QByteArray address = hexOption(parser, ignoreAddress);
        if (address.size() != 2)
            fail(QStringLiteral("--ignore-address takes four hex digits, such as 000B"));
        // The two bytes are read high byte first: "000B" gives 00 0B, the address 0x000B.
        faults.ignoredAddress = (std::uint8_t(address[0]) << 8) | std::uint8_t(address[1]);
    }
    // "none" is checked before hex parsing; an empty answer stands for no answer at all.
    if (parser.isSet(uploadAnswer))
        faults.uploadAnswer = parser.value(uploadAnswer) == QLatin1String("none")
                                  ? QByteArray()
                                  : hexOption(parser, uploadAnswer);
    if (parser.isSet(firmwareVersion))
        server.pedal().state().firmwareVersion =
            static_cast<std::uint8_t>(numberOption(parser, firmwareVersion, 255));
    constexpr int MaxFrame = 1 << 24;
    BootloaderFaults& bootFaults = server.pedal().bootloader().faults();
    if (parser.isSet(nackAtFrame))
        bootFaults.nackAtFrame = numberOption(parser, nackAtFrame, MaxFrame);
    if (parser.isSet(silentFromFrame))
        bootFaults.silentFromFrame = numberOption(parser, silentFromFrame, MaxFrame);
    if (parser.isSet(garbageAtFrame))
        bootFaults.garbageAtFrame = numberOption(parser, garbageAtFrame, MaxFrame);
    if (parser.isSet(eraseMs))
        bootFaults.eraseMs = numberOption(parser, eraseMs, MaxMs);
    if (parser.isSet(writeMs))
        bootFaults.writeMs = numberOption(parser, writeMs, MaxMs);
    // Set before open(), so the pedal's first power-up already lands in the bootloader.
    if (parser.isSet(bootloader))
        server.pedal().setBootPinHeld(true);
    // Held values go straight to the pedal without a "turned" line, since nothing has been
    // announced yet.
    for (const QString& held : parser.values(hold)) {
        QString why;
        const std::optional<KnobTurn> knob = knobTurnOfText(held, &why);
        if (!knob)
            fail(QStringLiteral("--hold takes NAME=VALUE with a parameter's name and a value it "
                                "takes, not \"%1\" %2")
                     .arg(held, why));
        server.pedal().turnKnob(knob->index, knob->value);
    }
    // The --turn values are checked now and played later by the turn timer, in the order given.
    QList<KnobTurn> turns;
    for (const QString& text : parser.values(turn)) {
        QString why;
        const std::optional<KnobTurn> knob = knobTurnOfText(text, &why);
        if (!knob)
            fail(QStringLiteral("--turn takes NAME=VALUE with a parameter's name and a value it "
                                "takes, not \"%1\" %2")
                     .arg(text, why));
        turns.append(*knob);
    }
    // Without --turn-every the interval is 0, and any --turn is then refused.
    const int turnEveryMs = parser.isSet(turnEvery) ? numberOption(parser, turnEvery, MaxMs) : 0;
    if (!turns.isEmpty() && turnEveryMs <= 0)
        fail(QStringLiteral("--turn needs --turn-every with a time above 0"));

    // Empty when --link is not given; every link step below is skipped then.
    const QString linkPath = parser.value(link);
    // The port must exist before the link can point at its path.
    if (!server.open())
        fail(server.errorString());
    if (!linkPath.isEmpty()) {
        const QString error = pointLink(linkPath, server.slavePath());
        if (!error.isEmpty())
            fail(error);
    }
    // Before the port is announced: whoever reads it may signal us as soon as it has.
    if (!catchSignals())
        fail(QStringLiteral("cannot catch signals: %1").arg(qt_error_string(errno)));
    // The lambdas below capture this by reference and set it to 1 on failure; main returns it.
    int exitCode = 0;
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        char caught[64];
        // One read takes up to 64 pending signal bytes, handled in arrival order. A failed read
        // gives n < 0, and the loop does nothing.
        const ssize_t n = ::read(g_signalPipe[0], caught, sizeof caught);
        for (ssize_t i = 0; i < n; ++i) {
            switch (caught[i]) {
            // Repeated SIGUSR1s while unplugged are ignored.
            case SIGUSR1:
                if (!server.isPluggedIn())
                    break;
                // The link goes first, so it never points at the node that unplug() removes.
                if (!linkPath.isEmpty())
                    ::unlink(linkPath.toLocal8Bit().constData());
                server.unplug();
                printLine("unplugged");
                break;
            case SIGUSR2: {
                if (server.isPluggedIn())
                    break;
                // If replugging fails the program ends with 1, and any further signal bytes in
                // this batch go unhandled.
                if (!server.plugIn()) {
                    warn(server.errorString());
                    exitCode = 1;
                    app.quit();
                    return;
                }
                // A link that cannot be set on replug only warns, unlike at startup, where it ends
                // the program.
                const QString error =
                    linkPath.isEmpty() ? QString() : pointLink(linkPath, server.slavePath());
                if (!error.isEmpty())
                    warn(error);
                // For example "plugged /dev/pts/4"; the path may differ from the first one.
                printLine("plugged " + server.slavePath().toLocal8Bit());
                break;
            }
            // SIGINT and SIGTERM land here. quit() takes effect only back in the event loop, so
            // the rest of this batch is still handled.
            default:
                app.quit();
                break;
            }
        }
    });

    // Stdin is read for "turn NAME=VALUE" lines; its end ends the pedal only when asked.
    std::optional<QSocketNotifier> stdinNotifier;
    // Keeps an unfinished line between reads until its newline arrives.
    QByteArray stdinLine;
    const bool exitOnEof = parser.isSet(exitOnStdinEof);
    // A terminal is not read: a pedal started in the background from a shell would be stopped.
    if (exitOnEof || !::isatty(STDIN_FILENO))
        stdinNotifier.emplace(STDIN_FILENO, QSocketNotifier::Read);
    // When stdin is a terminal and exiting at its end was not asked for, no notifier exists and
    // stdin is never read.
    if (stdinNotifier)
        QObject::connect(&*stdinNotifier, &QSocketNotifier::activated, &app, [&] {
            char chunk[512];
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            // A read of 0 is end of file. Any error other than EINTR or EAGAIN counts as an end
            // too; EAGAIN can occur only if stdin is non-blocking.
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                // Nothing more will come: an ended stdin is not read again.
                stdinNotifier->setEnabled(false);
                if (exitOnEof)
                    app.quit();
                return;
            }
            if (n < 0)
                return;
            // After "turn Input Level=256\nturn Ra" the first line is handled and "turn Ra" waits
            // for the rest of its line.
            stdinLine.append(chunk, n);
            qsizetype end;
            while ((end = stdinLine.indexOf('\n')) >= 0) {
                // trimmed() also drops a CR before the newline, so lines ending in CR LF work.
                const QString line = QString::fromUtf8(stdinLine.left(end)).trimmed();
                stdinLine.remove(0, end + 1);
                // Lines that do not start with "turn " are skipped without a word.
                if (!line.startsWith(QLatin1String("turn ")))
                    continue;
                QString why;
                // mid(5) drops the five characters of "turn ".
                if (const std::optional<KnobTurn> knob = knobTurnOfText(line.mid(5), &why))
                    turnKnob(server.pedal(), *knob);
                else
                    warn(QStringLiteral("cannot turn \"%1\" %2").arg(line.mid(5), why));
            }
        });
    QTimer turnTimer;
    qsizetype nextTurn = 0;
    if (!turns.isEmpty()) {
        // Each timeout plays one turn and moves on to the next.
        QObject::connect(&turnTimer, &QTimer::timeout, &app, [&] {
            turnKnob(server.pedal(), turns[nextTurn]);
            // Wraps around: with three turns the order is 0, 1, 2, 0, and so on.
            nextTurn = (nextTurn + 1) % turns.size();
        });
        // The first turn comes one interval after the start, not at once.
        turnTimer.start(turnEveryMs);
    }

    // Connected before exec(); the server emits these only from handlers the event loop runs, so
    // none are missed.
    QObject::connect(
        &server, &PtyPedalServer::messageReceived, &app,
        [](const QByteArray& message) { printLine(PtyPedalServer::describe(message)); });
    QObject::connect(
        &server, &PtyPedalServer::bootloaderFrameReceived, &app,
        [](const QByteArray& frame) { printLine(PtyPedalServer::describeBootloaderFrame(frame)); });
    // A power cycle matters to whoever watches only when it ends a bootloader.
    QObject::connect(&server, &PtyPedalServer::portReleased, &app, [](bool wasInBootloader) {
        // A cycle that did not end a bootloader prints nothing.
        if (wasInBootloader)
            printLine("power cycle");
    });
    // The server emits this once, at the first loss; the limit is shown in KiB.
    QObject::connect(&server, &PtyPedalServer::answersDropped, &app, [] {
        warn(QStringLiteral("answers are being lost: nobody reads them, or they are asked for "
                            "faster than the line carries them (the pedal keeps %1 KiB)")
                 .arg(PedalSimulator::MaxQueuedAnswerBytes / 1024));
    });
    // After failed() the server serves nothing more, so the program ends with exit code 1.
    QObject::connect(&server, &PtyPedalServer::failed, &app, [&](const QString& reason) {
        warn(reason);
        exitCode = 1;
        app.quit();
    });

    // The port comes first and alone, stamped or not: whoever starts the pedal reads it from there.
    const bool stamped = g_timestamps;
    // Timestamps are off for this one line, so the reader gets the bare path.
    g_timestamps = false;
    printLine(server.slavePath().toLocal8Bit());
    g_timestamps = stamped;
    // Returns once some handler calls quit().
    app.exec();
    // When unplugged, the link was already removed by the SIGUSR1 handler.
    if (!linkPath.isEmpty() && server.isPluggedIn())
        ::unlink(linkPath.toLocal8Bit().constData());
    // The dump comes after the loop, so it holds every block written during the run. Exits through
    // fail() never reach it.
    if (parser.isSet(dumpFlashTo)) {
        const QString error =
            dumpFlash(parser.value(dumpFlashTo), server.pedal().bootloader().flash());
        // A failed dump turns an otherwise clean run into exit code 1.
        if (!error.isEmpty()) {
            warn(error);
            exitCode = 1;
        }
    }
    return exitCode;
}
