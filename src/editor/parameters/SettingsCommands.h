#pragma once

namespace gravoc {

struct EditorContext;
class StatusLine;
class TformFXsettings;

// The main window's buttons that send the effect settings: "Save Parameters", "Assign" and
// "Set Footswitch Mode". The assignments and the footswitch behaviour are read from the settings
// window; the status line says what went.
class SettingsCommands {
public:
    SettingsCommands(EditorContext& context, StatusLine& status)
        : m_context(context), m_status(status)
    {
    }

    void setSettingsWindow(TformFXsettings* settings) { m_formFXsettings = settings; }

    void btnSaveParametersClick();
    void btnAssignClick();
    void btnSetFootswitchModeClick();

private:
    EditorContext& m_context;
    StatusLine& m_status;
    TformFXsettings* m_formFXsettings = nullptr;
};

} // namespace gravoc
