#pragma once

#include <QString>

namespace gravoc {

// Everything the editor asks or tells the user in a modal box goes through Prompts, so that the
// windows and the device code never open a dialog themselves and tests can answer from a script.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal message box with one OK button.
    virtual void showMessage(const QString& text) = 0;
    // A modal Yes/No question; true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // File dialogs; an empty result means the user cancelled.
    virtual QString openFileName(const QString& caption, const QString& directory,
                                 const QString& filter) = 0;
    // The save dialog asks before it names a file that exists. A non-empty defaultSuffix (without
    // its point) is added by the dialog itself to a name typed without a point, before that
    // question, so the question is about the file that will be written.
    virtual QString saveFileName(const QString& caption, const QString& directory,
                                 const QString& filter, const QString& defaultSuffix) = 0;
};

} // namespace gravoc
