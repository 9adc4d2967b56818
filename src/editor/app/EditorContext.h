#pragma once

#include <QString>

namespace gravoc {

class Connection;
class DebugLog;
class DeviceLink;
class EffectLibrary;
class Pacer;
class ParameterSet;
class Prompts;

// The objects that hold the run's state, handed by reference to every window when it is created.
struct EditorContext {
    DebugLog& log;
    Prompts& prompts;
    DeviceLink& link;
    Pacer& pacer;
    Connection& connection;
    EffectLibrary& effects;
    ParameterSet& parameters;
    // Stand-in images (marked, not the maker's) may go to the pedal without a word: with the
    // simulated pedal, or when --allow-stand-in says so.
    bool standInAllowed = false;
    // The maker's web host for the version check and the support page; empty: neither.
    QString webHost;
    // The folder under which the editor keeps its own folders; empty: the user's documents
    // folder. Tests point it at a temporary folder.
    QString documentsFolder;
};

} // namespace gravoc
