#pragma once

#include "base/Prompts.h"

namespace gravoc {

// Prompts shown with the toolkit's modal message boxes and file dialogs.
class WidgetPrompts : public Prompts {
public:
    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;
    QString openFileName(const QString& caption, const QString& directory,
                         const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& directory, const QString& filter,
                         const QString& defaultSuffix) override;
};

} // namespace gravoc
