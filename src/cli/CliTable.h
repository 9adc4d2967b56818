#pragma once

#include "cli/CliShared.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace gravoc::cli {

using CommandHandler = int (*)(CliSession&, const Options&, Streams);

// One command of gravoc: everything the dispatch, the option checks and both help texts know of
// it. The manual page and the bash completion are made from the help, so they follow too.
struct CommandRow {
    QString name;
    // The command's rows in the program's help: the usage as written there, and what it does.
    QList<std::pair<QString, QString>> rows;
    // The options with a value that this command takes (--short, --image...).
    QStringList valueOptions;
    // Whether it takes positional arguments.
    bool takesArguments = false;
    // Its own help, up to the options every command shares.
    QString help;
    // Null for help, which the dispatch answers itself.
    CommandHandler run = nullptr;
    // The options without a value that this command takes (--no-verify...).
    QStringList flagOptions = {};
};

// Every command, in the order of the program's help.
const QList<CommandRow>& commandTable();
// The row of that command, or null.
const CommandRow* findCommand(const QString& name);

} // namespace gravoc::cli
