#pragma once

#include "context/EditorContext.h"

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace gravoc {

// The effect information window: a short page about the selected effect, what each of its
// parameters does and which the pedal's knobs and remote footswitch can take.
class tformFXInfo : public QWidget {
    Q_OBJECT
public:
    // Where the pages live: one HTML page per effect, named after the effect's resource name.
    static constexpr const char* PageFolder = ":/fxinfo";

    explicit tformFXInfo(EditorContext& context, QWidget* parent = nullptr);

    // The page about that effect (found by name without regard to case), or an empty address
    // when the editor has none.
    static QUrl pageForEffect(const QString& effectName);
    // Shows the page about that effect, or a line that says there is none.
    void showEffect(const QString& effectName);

    QTextBrowser* WebBrowser1 = nullptr;

private:
    EditorContext& m_context;
};

} // namespace gravoc
