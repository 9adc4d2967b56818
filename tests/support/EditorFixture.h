#pragma once

#include "ManualPacer.h"
#include "RecordingPrompts.h"
#include "algorithms/AlgorithmController.h"
#include "algorithms/EffectLibrary.h"
#include "app/EditorWindows.h"
#include "app/MainWindow.h"
#include "base/DebugLog.h"
#include "connection/ConnectionController.h"
#include "context/EditorContext.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "firmware/FirmwareController.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/ParameterModel.h"
#include "parameters/SettingsCommands.h"
#include "pedal/SimulatedDriver.h"
#include "preferences/LookController.h"
#include "preferences/VersionController.h"
#include "presets/PresetController.h"
#include "widgets/MenuMnemonics.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

namespace gravoc::test {

// The whole editor over simulated pedals, with a clock that only moves when the editor waits and
// prompts that answer from a script. The devices are attached before the windows are created, as
// if they were plugged in before the editor started.
//
// Connect is Connect alone in these tests: Read on Connect, on for a player by default, is turned
// off in the temporary documents folder before the windows are made, so a test says itself when
// the pedal is read. Read on Connect's own tests keep what the folder remembers.
struct EditorFixture {
    enum class ReadOnConnect { Off, AsRemembered };

    explicit EditorFixture(const QList<FtDeviceEntry>& devices = {},
                           ReadOnConnect readOnConnect = ReadOnConnect::Off)
    {
        for (const FtDeviceEntry& d : devices)
            driver.addDevice(d.serialNumber, d.description);
        if (readOnConnect == ReadOnConnect::Off) {
            const QString path = ConnectionController::readOnConnectFilePath(documents.path());
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("0");
        }
        windows = std::make_unique<EditorWindows>(context);
    }

    TformMain& main() { return *windows->formMain; }
    TformFXsettings& settings() { return *windows->formFXsettings; }
    PedalSimulator& pedal(const QByteArray& serial) { return *driver.pedal(serial); }
    // The item of the MIDI channel menu with that text (its mnemonic mark aside).
    QAction* midiItem(const QString& text)
    {
        for (QAction* a : main().ui().menuMIDIchannel->actions()) {
            if (withoutMnemonic(a->text()) == text)
                return a;
        }
        return nullptr;
    }

    ManualPacer pacer;
    SimulatedDriver driver{[this] { return pacer.nowMs(); }};
    RecordingPrompts prompts;
    DebugLog log;
    DeviceLink link{driver, prompts};
    Connection connection{link, log, pacer, prompts};
    EffectLibrary effects{prompts};
    ParameterSet parameters;
    // The editor's folders go to a temporary documents folder, never the user's.
    QTemporaryDir documents;
    // Over simulated pedals stand-in images go out as with --simulate; a test of the refusal
    // sets standInAllowed to false.
    EditorContext context{log,     prompts,    link, pacer, connection,
                          effects, parameters, true, {},    documents.path()};
    std::unique_ptr<EditorWindows> windows;
};

} // namespace gravoc::test
