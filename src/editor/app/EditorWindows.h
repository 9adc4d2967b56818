#pragma once

#include "context/EditorContext.h"

#include <memory>

namespace gravoc {

class TformMain;
class TformFirmwareUpgrade;
class TformPrint;
class tformFXInfo;
class TformFXsettings;
class TformNoteTrackingFilter;

// The editor's six windows, created once in this order and alive until the editor ends. The main
// window is created first, so its start-up work runs before the others exist; only it is shown.
class EditorWindows {
public:
    // All six at once, or the main window alone until showMainWindow has shown it: the editor
    // starts that way, so that its window is up sooner.
    enum class Creation { AllAtOnce, MainWindowFirst };

    explicit EditorWindows(EditorContext& context, Creation creation = Creation::AllAtOnce);
    ~EditorWindows();

    // Shows the main window and, once the event loop runs, creates the other five (unless they
    // are there already). No user input is handled before they are.
    void showMainWindow();

    std::unique_ptr<TformMain> formMain;
    std::unique_ptr<TformFirmwareUpgrade> formFirmwareUpgrade;
    std::unique_ptr<TformPrint> formPrint;
    std::unique_ptr<tformFXInfo> formFXInfo;
    std::unique_ptr<TformFXsettings> formFXsettings;
    std::unique_ptr<TformNoteTrackingFilter> formNoteTrackingFilter;

private:
    void createOtherWindows();

    EditorContext& m_context;
};

} // namespace gravoc
