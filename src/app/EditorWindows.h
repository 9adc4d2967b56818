#pragma once

#include "app/EditorContext.h"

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
    explicit EditorWindows(EditorContext& context);
    ~EditorWindows();

    std::unique_ptr<TformMain> formMain;
    std::unique_ptr<TformFirmwareUpgrade> formFirmwareUpgrade;
    std::unique_ptr<TformPrint> formPrint;
    std::unique_ptr<tformFXInfo> formFXInfo;
    std::unique_ptr<TformFXsettings> formFXsettings;
    std::unique_ptr<TformNoteTrackingFilter> formNoteTrackingFilter;
};

} // namespace gravoc
