/*
 * Checks the mapping from a CommandState to the editor commands that are enabled. Each data row
 * builds a state (the link to the pedal, whether a message waits, whether device information was
 * read, whether values are held, whether an effect is chosen) and expects exactly the listed
 * commands to be on. The expected lists must follow the fixed order in which enabledNames reads
 * the EnabledCommands fields. Helpers derive pedalOpenedOnce from the link unless it is forced. No
 * widgets are made, so the test runs without an application object.
 */
#include "connection/EnabledCommands.h"

#include <QStringList>
#include <QTest>

using namespace gravoc;

namespace {

// The commands that are enabled, by name, in the order of EnabledCommands.
QStringList enabledNames(const EnabledCommands& on)
{
    // Pairs each flag with its name, so a failed comparison shows readable names instead of a row
    // of booleans.
    const std::pair<bool, const char*> commands[] = {
        {on.scan, "scan"},
        {on.connect, "connect"},
        {on.disconnect, "disconnect"},
        {on.upgradeMode, "upgradeMode"},
        {on.upgradeModeBox, "upgradeModeBox"},
        {on.startFirmwareUpgrade, "startFirmwareUpgrade"},
        {on.upload, "upload"},
        {on.request, "request"},
        {on.openEffect, "openEffect"},
        {on.assign, "assign"},
        {on.saveParameters, "saveParameters"},
        {on.setFootswitchMode, "setFootswitchMode"},
        {on.noteCut, "noteCut"},
        {on.midiChannel, "midiChannel"},
        {on.savePreset, "savePreset"},
        {on.loadPreset, "loadPreset"},
        {on.effectInfo, "effectInfo"},
        {on.backUp, "backUp"},
        {on.restore, "restore"},
        {on.copyPreset, "copyPreset"},
        {on.pastePreset, "pastePreset"},
        {on.settingsControls, "settingsControls"},
    };
    QStringList names;
    // Names are collected in table order, and QStringList equality depends on order, so each row's
    // list must keep this order.
    for (const auto& [enabled, name] : commands) {
        if (enabled)
            names << QLatin1String(name);
    }
    return names;
}

// Optional arguments default to false, so state(PedalLink::Effect) is a connected pedal that is
// idle and knows nothing yet.
CommandState state(PedalLink link, bool busy = false, bool informationRead = false,
                   bool valuesHeld = false, bool effectChosen = false)
{
    CommandState s;
    s.link = link;
    s.busy = busy;
    s.informationRead = informationRead;
    s.valuesHeld = valuesHeld;
    s.effectChosen = effectChosen;
    // Any link other than None means the pedal has been opened, so this flag follows the link
    // unless openedOnce overrides it.
    s.pedalOpenedOnce = link != PedalLink::None;
    return s;
}

// Marks a state as coming after a past connection, which matters only for PedalLink::None, where
// state() leaves the flag false.
CommandState openedOnce(CommandState s)
{
    s.pedalOpenedOnce = true;
    return s;
}

} // namespace

// The metatype declaration lets CommandState be used as a QtTest data column and read back with
// QFETCH.
Q_DECLARE_METATYPE(gravoc::CommandState)

class TestEnabledCommands : public QObject {
    Q_OBJECT

private slots:
    void commandsFollowTheState_data()
    {
        QTest::addColumn<CommandState>("state");
        QTest::addColumn<QStringList>("enabled");

        // A default CommandState is the start-up state: no link, nothing waiting, nothing read.
        QTest::newRow("start-up") << CommandState{}
                                  << QStringList{"scan", "connect", "upgradeMode", "upgradeModeBox",
                                                 "midiChannel"};
        CommandState waitingAlone;
        // busy alone, with no link, models a message that waits for a pedal that is not there.
        waitingAlone.busy = true;
        QTest::newRow("start-up, a message to no pedal waits")
            << waitingAlone << QStringList{"upgradeModeBox"};
        QTest::newRow("connected")
            << state(PedalLink::Effect)
            << QStringList{"disconnect", "upgradeMode", "upload", "request", "openEffect",
                           "noteCut",    "midiChannel", "backUp", "restore", "settingsControls"};
        QTest::newRow("connected, the device information read")
            << state(PedalLink::Effect, false, true, true)
            << QStringList{"disconnect",      "upgradeMode", "upload",         "request",
                           "openEffect",      "assign",      "saveParameters", "setFootswitchMode",
                           "noteCut",         "midiChannel", "savePreset",     "loadPreset",
                           "backUp",          "restore",     "copyPreset",     "pastePreset",
                           "settingsControls"};
        // The dials stay live and the commands that only show a window or write a file stay.
        QTest::newRow("the same while a request waits")
            << state(PedalLink::Effect, true, true, true, true)
            << QStringList{"noteCut", "savePreset", "effectInfo", "copyPreset", "settingsControls"};
        QTest::newRow("the bootloader answered")
            << state(PedalLink::Bootloader)
            << QStringList{"disconnect", "upgradeMode", "startFirmwareUpgrade", "openEffect",
                           "midiChannel"};
        QTest::newRow("the bootloader kept silent")
            << state(PedalLink::SilentBootloader)
            << QStringList{"disconnect", "upgradeMode", "upload", "request",
                           "openEffect", "midiChannel", "backUp"};
        // The upgrade's window stays reachable while it writes.
        QTest::newRow("the bootloader, during the upgrade")
            << state(PedalLink::Bootloader, true) << QStringList{"startFirmwareUpgrade"};
        QTest::newRow("the upgrade completed")
            << state(PedalLink::Upgraded)
            << QStringList{"disconnect", "upgradeMode",     "startFirmwareUpgrade",
                           "upload",     "request",         "openEffect",
                           "noteCut",    "midiChannel",     "backUp",
                           "restore",    "settingsControls"};
        // The values stay with the editor; what the pedal said of itself goes.
        QTest::newRow("disconnected after a request")
            << openedOnce(state(PedalLink::None, false, false, true))
            << QStringList{"scan",       "connect",    "upgradeMode", "midiChannel",
                           "savePreset", "loadPreset", "copyPreset",  "pastePreset"};
        // The same state except that pedalOpenedOnce is false and an effect is chosen, which turns
        // upgradeModeBox and effectInfo on.
        QTest::newRow("an effect opened with no pedal")
            << state(PedalLink::None, false, false, true, true)
            << QStringList{"scan",        "connect",    "upgradeMode", "upgradeModeBox",
                           "midiChannel", "savePreset", "loadPreset",  "effectInfo",
                           "copyPreset",  "pastePreset"};
    }
    void commandsFollowTheState()
    {
        QFETCH(CommandState, state);
        QFETCH(QStringList, enabled);
        // enabledCommands is called directly on the state, so the test depends on no connection or
        // window.
        QCOMPARE(enabledNames(enabledCommands(state)), enabled);
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating an application object, since only plain
// values are involved.
QTEST_APPLESS_MAIN(TestEnabledCommands)
#include "tst_enabled_commands.moc"
