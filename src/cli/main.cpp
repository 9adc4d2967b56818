// gravoc: the pedal from the command line. Everything but the streams is in runCommand.

#include "cli/CliCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Whether standard error is a terminal, where progress can be rewritten in place.
bool stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

// One line of standard input, read a byte at a time so that nothing after it is taken from a
// script that feeds several commands. A signal ends the read at once (the handlers are set without
// SA_RESTART), so Ctrl+C is not left waiting for the next line; the command then winds down.
bool readStdinLine(QString* line)
{
    QByteArray bytes;
    for (;;) {
        char c = 0;
#ifdef Q_OS_WIN
        const int got = ::_read(0, &c, 1);
#else
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
#endif
        if (got == 1) {
            if (c == '\n')
                break;
            bytes.append(c);
            continue;
        }
        // An end of the input, an interruption or a failure: a partial last line still counts.
        if (got < 0 || bytes.isEmpty())
            return false;
        break;
    }
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    *line = QString::fromUtf8(bytes);
    return true;
}

} // namespace

// The toolkit's own warnings ("QFSFileEngine::open: ...") are no words of gravoc's: a command
// says what went wrong itself. Only a fatal message goes through, as the program ends on it.
void toolkitMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "gravoc: %s\n", qPrintable(text));
        std::abort();
    }
}

int main(int argc, char* argv[])
{
    qInstallMessageHandler(toolkitMessage);
#ifndef Q_OS_WIN
    // A file-size limit (ulimit -f) must fail a save with a message, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gravoc"));
    QCoreApplication::setOrganizationName(QStringLiteral("Gravoc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GRAVOC_VERSION));
    QFile output;
    output.open(stdout, QIODevice::WriteOnly);
    QTextStream out(&output);
    QTextStream err(stderr);
    const int code =
        gravoc::cli::runCommand(QCoreApplication::arguments().mid(1),
                                {out, err, stderrIsTerminal(), nullptr, readStdinLine});
    out.flush();
    // What a script reads must not be lost without a word: a full disk or a closed descriptor
    // behind standard output fails the command.
    if (out.status() != QTextStream::Ok || !output.flush() ||
        output.error() != QFileDevice::NoError) {
        // A reader that stopped reading (gravoc ... | head) needs no word; the command's own
        // outcome stands.
        if (output.errorString() == qt_error_string(EPIPE))
            return code;
        err << "gravoc: standard output could not be written: " << output.errorString() << Qt::endl;
        return gravoc::cli::ExitFileProblem;
    }
    return code;
}
