#pragma once

namespace gravoc {

class DebugLog;
class DeviceLink;
class Prompts;

// The objects that hold the run's state, handed by reference to every window when it is created.
struct EditorContext {
    DebugLog& log;
    Prompts& prompts;
    DeviceLink& link;
};

} // namespace gravoc
