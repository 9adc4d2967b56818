// gravoc: the pedal from the command line. Everything but the streams is in runCommand.

#include "cli/CliCommand.h"

#include <QCoreApplication>

#include <cstdio>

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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gravoc"));
    QCoreApplication::setOrganizationName(QStringLiteral("Gravoc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GRAVOC_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return gravoc::cli::runCommand(QCoreApplication::arguments().mid(1),
                                   {out, err, stderrIsTerminal()});
}
