// gravoc: the pedal from the command line. Everything but the streams is in runCommand.

#include "cli/CliCommand.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gravoc"));
    QCoreApplication::setOrganizationName(QStringLiteral("Gravoc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GRAVOC_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return gravoc::cli::runCommand(QCoreApplication::arguments().mid(1), {out, err});
}
