#pragma once

#include "core/Prompts.h"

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
    QString openFileName(const QString&, const QString&, const QString&) override
    {
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString saveFileName(const QString&, const QString&, const QString&) override
    {
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }

    QStringList messages;
    QStringList questions;
    QQueue<bool> answers;      // Yes/No answers in order; No when the script runs out
    QQueue<QString> fileNames; // chosen files in order; cancelled when the script runs out
    // Runs while a question is open, before it is answered: lets a test look at the editor as
    // the user sees it behind the question.
    std::function<void(const QString&)> onQuestion;
};

} // namespace gravoc::test
