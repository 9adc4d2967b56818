#pragma once

#include "app/EditorContext.h"

#include <QWidget>

namespace gravoc {

// The effect settings window: the dials and lists of the selected effect's parameters.
class TformFXsettings : public QWidget {
    Q_OBJECT
public:
    explicit TformFXsettings(EditorContext& context, QWidget* parent = nullptr);

    // Connect enables the window's controls, Disconnect disables them.
    void SetSettingsControlsEnabled(bool enabled) { m_controlsEnabled = enabled; }
    bool settingsControlsEnabled() const { return m_controlsEnabled; }

private:
    EditorContext& m_context;
    bool m_controlsEnabled = false;
};

} // namespace gravoc
