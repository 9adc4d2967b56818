#pragma once

#include "base/Prompts.h"

#include <QFileInfo>
#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

namespace gravoc::test {

// Prompts for tests: records every message and question, and answers from a script, so that no
// test ever waits on a real dialog.
class RecordingPrompts : public Prompts {
public:
    void showMessage(const QString& text) override { messages.append(text); }
    bool askYesNo(const QString& text) override
    {
        questions.append(text);
        if (onQuestion)
            onQuestion(text);
        return answers.isEmpty() ? false : answers.dequeue();
    }
    QString openFileName(const QString& caption, const QString& directory,
                         const QString& filter) override
    {
        fileDialogs.append({caption, directory, filter, QString()});
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    // Adds the default suffix as the toolkit's save dialog does: to a file name without a point.
    QString saveFileName(const QString& caption, const QString& directory, const QString& filter,
                         const QString& defaultSuffix) override
    {
        fileDialogs.append({caption, directory, filter, defaultSuffix});
        QString name = fileNames.isEmpty() ? QString() : fileNames.dequeue();
        if (!name.isEmpty() && !defaultSuffix.isEmpty() &&
            !QFileInfo(name).fileName().contains(QLatin1Char('.')))
            name += QLatin1Char('.') + defaultSuffix;
        return name;
    }

    // What a file dialog was opened with.
    struct FileDialog {
        QString caption;
        QString directory;
        QString filter;
        QString defaultSuffix; // save dialogs only
    };

    QStringList messages;
    QStringList questions;
    QQueue<bool> answers;      // Yes/No answers in order; No when the script runs out
    QQueue<QString> fileNames; // chosen files in order; cancelled when the script runs out
    QList<FileDialog> fileDialogs;
    // Runs while a question is open, before it is answered: lets a test look at the editor as
    // the user sees it behind the question.
    std::function<void(const QString&)> onQuestion;
};

} // namespace gravoc::test
