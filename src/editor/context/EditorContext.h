#pragma once

#include "procedures/PedalProcedures.h"

#include <QString>

#include <memory>

namespace gravoc {

class Connection;
class DebugLog;
class DeviceLink;
class EffectLibrary;
class Pacer;
class ParameterSet;
class Prompts;

// The objects that hold the run's state, handed by reference to every window when it is created.
// The link and the connection are there for the procedures alone: no window uses them itself.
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
    // Every procedure with the pedal, over the link and the connection above. The windows reach
    // the pedal only through it. Shared, so that the context stays a value that can be copied and
    // moved; every copy runs the same procedures.
    std::shared_ptr<PedalProcedures> procedures =
        std::make_shared<PedalProcedures>(link, connection, log, pacer, prompts);

    PedalProcedures& pedal() const { return *procedures; }
};

} // namespace gravoc
