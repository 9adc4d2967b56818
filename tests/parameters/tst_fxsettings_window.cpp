/*
 * Tests the settings window against a simulated pedal: the names its lists give to assistive
 * technology, the window as designed, the live messages that turning a dial or picking a pitch row
 * sends, how a request fills the window from the pedal's record, and the messages the Assign, Save
 * and footswitch buttons build. Most tests build a Session; a Session(false) starts with no
 * connection and no effect opened, while the default one can send live messages at once. Each test
 * drives widgets or menu actions, then compares t.sent(), the log lines and the simulator's state.
 * Calling t.sent() and dropping its result lets a test start from a known point before it compares
 * exact message lists.
 */
#include "SettingsSession.h"
#include "SettingsWindowReset.h"
#include "device/HexText.h"
#include "device/PedalWatch.h"
#include "widgets/ArcDial.h"
#include "widgets/Switch.h"
#include "widgets/WrapButton.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <utility>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// Returns the object names of those of the eleven dials and switches below that are enabled, in
// the order listed. The tests compare it with an empty list or with the four dials that the menu
// item unlocks, so the order here must stay the same as the order in "four" and in the list that
// enablingFollowsTheConnectionAndTheMenuItem expects.
QStringList enabledLocked(TformFXsettings& s)
{
    QStringList names;
    // The explicit initializer_list<QWidget*> is needed because a braced list that mixes ArcDial*
    // and switch pointers cannot deduce one element type in a range-for.
    for (QWidget* w : std::initializer_list<QWidget*>{
             s.dialDry, s.dialMinus1Oct, s.dialSubMix, s.dialMinus2Oct, s.dialLowPass,
             s.dialHighPass, s.dialRange, s.dialAttack, s.swtBalance, s.swtWave, s.swtSplit}) {
        if (w->isEnabled())
            names.append(w->objectName());
    }
    return names;
}

} // namespace

// Each slot builds its own Session or EditorFixture, so no state passes from one test to the next.
class TestFXsettingsWindow : public QObject {
    Q_OBJECT

private slots:
    // Each list is named for what it sets, not for the entry it shows ("Not Assigned"), both as
    // the widget's name and as assistive technology reads it.
    void theListsHaveNamesOfTheirOwn_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("name");
        // Four assignment lists and the pitch list, each paired with the accessible name it must
        // carry.
        QTest::newRow("Control I") << "cmbAssignCtrlUNO"
                                   << "Control I assignment";
        QTest::newRow("Control II") << "cmbAssignCtrlDUE"
                                    << "Control II assignment";
        QTest::newRow("Control III") << "cmbAssignCtrlTRE"
                                     << "Control III assignment";
        QTest::newRow("remote") << "cmbAssignRemote"
                                << "Remote footswitch assignment";
        QTest::newRow("pitch") << "cmbVariableWavePitch"
                               << "Wave II Pitch";
    }
    void theListsHaveNamesOfTheirOwn()
    {
        QFETCH(QString, list);
        QFETCH(QString, name);
        Session t;
        // The request sets the current entries, so the Value check below compares the text the
        // pedal's record put there, not a designed default.
        t.request(); // the lists show what the pedal reported
        auto* combo = t.s().findChild<QComboBox*>(list);
        QVERIFY(combo);
        QCOMPARE(combo->accessibleName(), name);
        // A null interface would mean accessibility is not available for the combo box; the check
        // stops the test there rather than dereferencing it.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(combo);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name), name);
        // The entry shown is the value, not the name.
        QCOMPARE(read->text(QAccessible::Value), combo->currentText());
    }

    // An EditorFixture with no Session shows the window as it is built, before any connection,
    // effect or request.
    void designedWindow()
    {
        EditorFixture e;
        TformFXsettings& s = e.settings();
        QCOMPARE(s.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(s.size(), QSize(323, 517));
        QCOMPARE(s.cmbVariableWavePitch->count(), 25);
        QCOMPARE(s.cmbVariableWavePitch->itemText(0), QStringLiteral("-12"));
        QCOMPARE(s.cmbVariableWavePitch->itemText(12), QStringLiteral("0"));
        QCOMPARE(s.cmbVariableWavePitch->itemText(24), QStringLiteral("+12"));
        // On a fresh window the pitch list has no current row, so no pitch value is shown until a
        // record or a choice sets one.
        QCOMPARE(row(s.cmbVariableWavePitch), -1);
        QCOMPARE(s.cmbAssignCtrlDUE->itemText(4), QStringLiteral("Wave II Pitch"));
        QCOMPARE(s.cmbAssignCtrlTRE->count(), 1);
        QCOMPARE(s.cmbAssignRemote->itemText(2), QStringLiteral("Preset"));
        // assignRows and flags give one digit each for Control I, II, III and the remote, in that
        // order.
        QCOMPARE(assignRows(s), QStringLiteral("0000"));
        QCOMPARE(flags(s), QStringLiteral("0000"));
        QVERIFY(s.chkBypassShortPress->isChecked() && s.chkChangePresetLongPress->isChecked());
        // The eleven lockable controls start disabled, while the input level dial and the remote
        // list start enabled.
        QVERIFY(enabledLocked(s).isEmpty());
        QVERIFY(s.dialInputLevel->isEnabled() && s.cmbAssignRemote->isEnabled());
        QCOMPARE(s.dialWave2Level->parentWidget(), s.RoundRect1);
        QCOMPARE(s.cmbAssignCtrlUNO->parentWidget(), s.lblAssignControls);
        // The tooltip text is matched exactly as it is spelled in the window.
        QVERIFY(s.dialInputLevel->toolTip().contains(QStringLiteral("IT doens't affect dry")));
        for (ArcDial* d : s.findChildren<ArcDial*>())
            QCOMPARE(d->angle(), ArcDial::MinimumStop);
        // Each list has entries of its own.
        QVERIFY(s.notAssignedItems[0] != s.notAssignedItems[1]);
        QVERIFY(e.log.lines().isEmpty());
    }

    void showingTheWindowTakesTheAddressesFromTheEffectsHeader()
    {
        Session t;
        t.e.settings().close();
        // Calling effetto_cliccato on the first effect writes the resource name to the log, then
        // the header line, then one line for each of the two addresses read from the header; the
        // checks below rely on that order.
        t.e.main().algorithms().effetto_cliccato(t.e.main().ui().lstEffects->item(0));
        const QStringList lines = t.e.log.lines();
        const int at = int(lines.indexOf(QStringLiteral("resource name: Gravoc_MK3_0004")));
        QVERIFY(at >= 0);
        QVERIFY(lines.value(at + 1).startsWith(QStringLiteral("0013A0000B0106")));
        QCOMPARE(lines.value(at + 2), QStringLiteral("000B"));
        QCOMPARE(lines.value(at + 3), QStringLiteral("0106"));
        QCOMPARE(t.e.parameters.paramWave2Pitch.address, 0x0089);

        // An effect without an algorithm: its error, and the addresses stay.
        t.e.effects.selectedEffectName = QStringLiteral("No Such Effect");
        t.e.settings().close();
        t.e.log.clear();
        t.e.settings().show();
        QCOMPARE(t.e.prompts.messages.size(), 1);
        QCOMPARE(t.e.log.lines().size(), 1); // the resource name only
        QCOMPARE(t.e.parameters.paramDry.address, 0x000B);
    }

    void turningADialSendsItsValue_data()
    {
        // The angle asked for, the angle where the dial ends up, and the messages expected in
        // order.
        QTest::addColumn<QString>("dial");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("endAngle");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("input level to the top")
            << "dialInputLevel" << 0 << 0 << QStringList{"01000A006A8000"};
        QTest::newRow("wave clip to the maximum stop")
            << "dialClipWave" << -45 << -45 << QStringList{"010105007FE000"};
        QTest::newRow("wave II level past 180")
            << "dialWave2Level" << 180 << 180 << QStringList{"010091 0014E000"};
        // An angle in the dead zone snaps the dial to the nearer stop, -135 or -45, and the stop's
        // value is sent twice.
        QTest::newRow("into the dead zone near the minimum: the stop's value twice")
            << "dialInputLevel" << -100 << -135 << QStringList{"01000A00000000", "01000A00000000"};
        QTest::newRow("into the dead zone near the maximum: the stop's value twice")
            << "dialClipWave" << -89 << -45 << QStringList{"010105007FE000", "010105007FE000"};
    }
    void turningADialSendsItsValue()
    {
        QFETCH(QString, dial);
        QFETCH(int, angle);
        QFETCH(int, endAngle);
        QFETCH(QStringList, messages);
        // The spaces in the data strings are there only for reading and are removed before any
        // comparison.
        messages.replaceInStrings(QStringLiteral(" "), QString());
        Session t;
        ArcDial* d = dialNamed(t.s(), dial);
        d->setAngle(angle);
        QCOMPARE(d->angle(), endAngle);
        QCOMPARE(t.sent(), messages);
        QVERIFY(t.e.log.lines().isEmpty()); // live messages write no log line
        // Indexes in parameter order: 11 is input level, 12 wave clip and 13 wave II level.
        const int index = dial == QLatin1String("dialInputLevel") ? 11
                          : dial == QLatin1String("dialClipWave") ? 12
                                                                  : 13;
        // The value the window holds, written as eight hex digits, must equal the last eight
        // digits of the last message sent.
        QCOMPARE(hexNumber(t.e.parameters.value(index), 8), messages.last().right(8));
    }

    void choosingAPitchRowSendsTheTableValue()
    {
        Session t;
        // Row 24 is "+12" and row 0 is "-12"; each row sends its own table value, 0x800000 and
        // 0x200000 here.
        t.s().cmbVariableWavePitch->setCurrentIndex(24);
        QCOMPARE(t.sent(), QStringList{"01008900800000"});
        QCOMPARE(t.e.parameters.paramWave2Pitch.value, 0x800000u);
        t.s().cmbVariableWavePitch->setCurrentIndex(0);
        QCOMPARE(t.sent(), QStringList{"01008900200000"});
    }

    // Runs with no pedal: any row other than 0 sets that list's flag to 1, and row 0 clears it.
    // Control II at row 3 and the remote at row 1 give "0101".
    void assignListsKeepTheFlags()
    {
        EditorFixture e;
        TformFXsettings& s = e.settings();
        s.cmbAssignCtrlDUE->setCurrentIndex(3);
        s.cmbAssignRemote->setCurrentIndex(1);
        QCOMPARE(flags(s), QStringLiteral("0101"));
        s.cmbAssignCtrlDUE->setCurrentIndex(0);
        QCOMPARE(flags(s), QStringLiteral("0001"));
    }

    void enablingFollowsTheConnectionAndTheMenuItem()
    {
        Session t;
        TformFXsettings& s = t.s();
        QAction* item = t.e.main().ui().menuEnableAllParameters;
        // Connected and unticked: the ordinary controls are enabled and the eleven lockable ones
        // are not.
        QVERIFY(s.cmbVariableWavePitch->isEnabled() && s.chkBypassLongPress->isEnabled());
        QVERIFY(enabledLocked(s).isEmpty());

        // Ticking unlocks only the four level dials; the other lockable controls stay disabled.
        item->trigger();
        QVERIFY(item->isChecked());
        QCOMPARE(enabledLocked(s),
                 (QStringList{"dialDry", "dialMinus1Oct", "dialSubMix", "dialMinus2Oct"}));
        // The unlocked dry dial now sends, at the header's address for it.
        s.dialDry->setAngle(-45);
        // An angle of -45 is the maximum stop, so the dry dial sends 0x7FE000 at address 000B, the
        // one taken from the header.
        QCOMPARE(t.sent(), QStringList{"01000B007FE000"});

        // Without a pedal nothing can be turned; the tick stays and brings the four back with
        // the others.
        t.e.main().ui().menuDisconnect->trigger();
        // Disconnecting disables the whole window, including the unlocked four, yet the tick stays
        // set.
        QVERIFY(!s.dialInputLevel->isEnabled() && !s.lblAssignControls->isEnabled());
        QVERIFY(enabledLocked(s).isEmpty());
        QVERIFY(item->isChecked());
        t.e.main().ui().menuConnect->trigger();
        QVERIFY(s.dialInputLevel->isEnabled() && s.RoundRect1->isEnabled());
        // Reconnecting brings back the four because the item is still ticked; unticking and
        // ticking again then toggles them.
        QCOMPARE(enabledLocked(s).size(), 4);
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(enabledLocked(s).isEmpty());
        item->trigger();
        QCOMPARE(enabledLocked(s).size(), 4);
    }

    // Whatever the user does, the four unlockable dials can be turned exactly when the menu item
    // is ticked and the window's other controls can be turned (a pedal is connected).
    void theTickAndTheDialsAgreeThroughout()
    {
        // Starts with no connection, so the first steps cover a tick made before any pedal or
        // effect is known.
        Session t(false);
        TformFXsettings& s = t.s();
        TformMain& m = t.e.main();
        QAction* item = m.ui().menuEnableAllParameters;
        const QStringList four{"dialDry", "dialMinus1Oct", "dialSubMix", "dialMinus2Oct"};
        // Each step pairs a label, used in the failure text, with one user action. The three
        // toggles of the item leave it ticked at the end.
        const QList<std::pair<const char*, std::function<void()>>> steps{
            {"connect", [&] { t.connect(); }},
            {"open the effect", [&] { t.openEffect(0); }},
            {"tick", [&] { item->trigger(); }},
            {"disconnect", [&] { m.ui().menuDisconnect->trigger(); }},
            {"connect again", [&] { t.connect(); }},
            {"request", [&] { t.request(); }},
            {"open the effect again", [&] { t.openEffect(0); }},
            {"unplug", [&] { t.e.driver.unplugDevice(Pedal.serialNumber); }},
            {"plug back in and connect",
             [&] {
                 // The unplug raised exactly one message box; it is cleared so that later checks
                 // start from none.
                 t.e.prompts.messages.clear(); // the one box of the unplug
                 QVERIFY(t.e.driver.plugDeviceBack(Pedal.serialNumber));
                 // The watch is asked to look for the device again before connecting, so the
                 // plugged-back pedal can be found.
                 m.connection().pedalWatch->look();
                 t.connect();
             }},
            {"untick", [&] { item->trigger(); }},
            {"request again", [&] { t.request(); }},
            {"disconnect again", [&] { m.ui().menuDisconnect->trigger(); }},
            {"tick while disconnected", [&] { item->trigger(); }},
            {"open the effect while disconnected", [&] { t.openEffect(0); }},
            {"connect once more", [&] { t.connect(); }},
        };
        for (const auto& [what, step] : steps) {
            step();
            // QTRY_COMPARE keeps processing events until the two agree or a timeout runs out,
            // because unplugging and plugging back in are noticed through events.
            QTRY_COMPARE(t.e.connection.isConnected, s.dialInputLevel->isEnabled());
            const bool turnable = item->isChecked() && s.dialInputLevel->isEnabled();
            QVERIFY2(enabledLocked(s) == (turnable ? four : QStringList{}),
                     qPrintable(QStringLiteral("after \"%1\": ticked %2, connected %3, enabled: %4")
                                    .arg(QLatin1String(what))
                                    .arg(item->isChecked())
                                    .arg(t.e.connection.isConnected)
                                    .arg(enabledLocked(s).join(u','))));
            // The window's own allParametersEnabled must mirror the menu tick after every step.
            QCOMPARE(item->isChecked(), s.allParametersEnabled);
        }
        QVERIFY(item->isChecked() && s.dialDry->isEnabled());
    }

    void requestShowsTheFootswitchMode_data()
    {
        // Value 2 of the mode makes a short press change preset and value 1 makes a long press
        // bypass; in each pair of check boxes exactly one is set.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shortChangesPreset");
        QTest::addColumn<bool>("longBypasses");
        QTest::newRow("0") << 0 << false << false;
        QTest::newRow("1") << 1 << false << true;
        QTest::newRow("2") << 2 << true << false;
        QTest::newRow("3") << 3 << true << true;
    }
    void requestShowsTheFootswitchMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, shortChangesPreset);
        QFETCH(bool, longBypasses);
        Session t;
        TformFXsettings& s = t.s();
        // Start from mode 3 so that every other mode has something to change.
        s.chkChangePresetShortPress->setChecked(true);
        s.chkBypassLongPress->setChecked(true);
        t.pedal().state().footswitchMode = std::uint8_t(mode);
        t.request();
        QCOMPARE(s.footswitchMode, mode);
        QVERIFY(t.e.log.lines().contains(QStringLiteral("Footswitch Mode: %1").arg(mode)));
        QCOMPARE(s.chkChangePresetShortPress->isChecked(), shortChangesPreset);
        QCOMPARE(s.chkBypassShortPress->isChecked(), !shortChangesPreset);
        QCOMPARE(s.chkBypassLongPress->isChecked(), longBypasses);
        QCOMPARE(s.chkChangePresetLongPress->isChecked(), !longBypasses);
    }

    // A mode the pedal cannot report makes the record no record of the pedal's: it is refused
    // and nothing changes.
    void aFootswitchModeThePedalCannotReportChangesNothing()
    {
        Session t;
        TformFXsettings& s = t.s();
        s.chkChangePresetShortPress->setChecked(true);
        s.chkBypassLongPress->setChecked(true);
        const int before = s.footswitchMode;
        t.pedal().state().footswitchMode = 4;
        // A mode of 4 lies outside 0 to 3: the record is refused with one prompt, and both
        // footswitchMode and the check boxes keep their earlier state.
        t.e.main().ui().btnRequest->click();
        QCOMPARE(t.e.prompts.messages.size(), 1);
        QVERIFY2(t.e.prompts.messages.first().contains(QStringLiteral("the footswitch mode")),
                 qPrintable(t.e.prompts.messages.first()));
        QCOMPARE(s.footswitchMode, before);
        QVERIFY(s.chkChangePresetShortPress->isChecked() && s.chkBypassLongPress->isChecked());
    }

    void requestShowsTheAssignments_data()
    {
        using Flags = std::array<std::uint8_t, 4>;
        using Addresses = std::array<std::uint16_t, 4>;
        QTest::addColumn<Flags>("reportedFlags");
        QTest::addColumn<Addresses>("addresses");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("assignFlags");
        // Before the request the lists show rows 4, 1, 0 and 2 (Preset).
        QTest::newRow("all flags 0, whatever the addresses")
            << Flags{0, 0, 0, 0} << Addresses{0x000A, 0x0105, 0x0091, 0xFFFE} << "0000"
            << "0000";
        QTest::newRow("Control I on Wave Clip, remote Bypass")
            << Flags{1, 0, 0, 1} << Addresses{0x0105, 0, 0, 0xFFFE} << "2001"
            << "1001";
        QTest::newRow("remote Preset, Control II on the pitch")
            << Flags{0, 1, 0, 1} << Addresses{0, 0x0089, 0, 0xFFFD} << "0402"
            << "0101";
        // An address that matches no entry leaves that list's row as it was (4, 1, 2); the flags
        // then follow the rows and read "1101".
        QTest::newRow("unknown addresses and remote FFFF leave the lists")
            << Flags{1, 1, 0, 1} << Addresses{0x1234, 0xFFFF, 0, 0xFFFF} << "4102"
            << "1101";
        // Control III has one entry only, so its flag shows row 0 and writes one "Control III is
        // assigned" log line instead.
        QTest::newRow("Control III cannot show an assignment")
            << Flags{0, 0, 1, 0} << Addresses{0, 0, 0x000A, 0} << "0000"
            << "0000";
    }
    void requestShowsTheAssignments()
    {
        using Flags = std::array<std::uint8_t, 4>;
        using Addresses = std::array<std::uint16_t, 4>;
        QFETCH(Flags, reportedFlags);
        QFETCH(Addresses, addresses);
        QFETCH(QString, rows);
        QFETCH(QString, assignFlags);
        Session t;
        TformFXsettings& s = t.s();
        s.cmbAssignCtrlUNO->setCurrentIndex(4);
        s.cmbAssignCtrlDUE->setCurrentIndex(1);
        s.cmbAssignRemote->setCurrentIndex(2);
        t.pedal().state().assignFlags = reportedFlags;
        t.pedal().state().assignAddresses = addresses;
        t.request();
        QCOMPARE(assignRows(s), rows);
        QCOMPARE(flags(s), assignFlags);
        QCOMPARE(t.e.log.lines().filter(QStringLiteral("Control III is assigned")).size(),
                 int(reportedFlags[2]));
    }

    void requestShowsTheParameterValues()
    {
        Session t;
        TformFXsettings& s = t.s();
        std::map<std::uint16_t, std::uint32_t>& v = t.pedal().state().valueByAddress;
        v[0x000B] = 0x7FE000; // dry
        // The wave switch is set beforehand; a reported value that is neither switch value leaves
        // it unchanged.
        v[0x0003] = 0x500000; // wave: neither switch value
        v[0x0098] = 24;       // low pass at its top
        v[0x0097] = 12;       // attack, reversed
        v[0x008F] = 0x800000; // balance on
        v[0x0107] = 1;        // split on
        v[0x000A] = 0x6A8000; // input level: shows at -1, reads back as 0x6B0000
        v[0x0105] = 0;        // wave clip stays at its stop: no message
        v[0x0091] = 0x400000; // wave II level
        v[0x0089] = 0x555558; // pitch +4
        s.swtWave->setChecked(true);
        t.request();

        // reportedValues keeps the exact number reported, even where the dial cannot show it:
        // 0x6A8000 appears at -1 degree.
        QCOMPARE(s.reportedValues[11], 0x6A8000u);
        QCOMPARE(s.dialDry->angle(), -45);
        QVERIFY(s.swtWave->isChecked());
        QCOMPARE(s.dialLowPass->angle(), -45);
        QCOMPARE(s.dialAttack->angle(), -135);
        QVERIFY(s.swtBalance->isChecked() && s.swtSplit->isChecked());
        QCOMPARE(s.dialInputLevel->angle(), -1);
        QCOMPARE(s.dialWave2Level->angle(), 89);
        QCOMPARE(s.cmbVariableWavePitch->currentText(), QStringLiteral("+4"));

        // The log and the parameters hold what was reported, not what the dials would read back.
        const QStringList log = t.e.log.lines();
        QVERIFY(log.contains(QStringLiteral("Dry: \t007FE000")));
        QVERIFY(log.contains(QStringLiteral("Sub Mix: 00000000")));
        QVERIFY(log.contains(QStringLiteral("Input Lvl: \t006A8000")));
        QVERIFY(log.contains(QStringLiteral("Wave 2 Pitch: \t00555558")));
        QCOMPARE(t.e.parameters.paramInputLevel.value, 0x6A8000u);
        QCOMPARE(t.e.parameters.paramWave.value, 0x500000u);

        // Showing the record moved dials and the pitch list, and sent nothing back (the first
        // record of the connection is confirmed by a second request).
        QCOMPARE(t.sent(), (QStringList{"0200", "0200"}));

        // A pitch that is no table value keeps the row and sends nothing.
        v[0x0089] = 0x123456;
        t.request();
        QVERIFY(t.sent().filter(QStringLiteral("010089")).isEmpty());
        QCOMPARE(s.cmbVariableWavePitch->currentText(), QStringLiteral("+4"));
        QVERIFY(t.e.log.lines().contains(QStringLiteral("Wave 2 Pitch: \t00123456")));
    }

    void aShortRecordChangesNothing()
    {
        Session t;
        TformFXsettings& s = t.s();
        const PresetValues before = currentValues(t.e.parameters);
        // With recordFields set to 3 the pedal answers with a short record; it is refused, so no
        // confirming second request follows the single "0200".
        t.pedal().faults().recordFields = 3;
        t.e.main().ui().btnRequest->click();
        // The short answer is refused: no record is held, and the window shows nothing of it.
        QVERIFY(t.e.connection.ReplyValues().isEmpty());
        QCOMPARE(assignRows(s), QStringLiteral("0000"));
        QCOMPARE(s.footswitchMode, 0);
        QVERIFY(currentValues(t.e.parameters) == before);
        QVERIFY(t.e.log.lines().filter(QStringLiteral("Footswitch Mode")).isEmpty());
        QCOMPARE(t.sent(), QStringList{"0200"});
    }

    void settingsButtonsSendTheirMessages_data()
    {
        QTest::addColumn<int>("control1Row");
        QTest::addColumn<int>("remoteRow");
        QTest::addColumn<QString>("assign");
        QTest::newRow("nothing assigned") << 0 << 0 << "04000000 00FFFFFFFFFFFFFFFF";
        QTest::newRow("Control I Wave Clip, remote Preset")
            << 2 << 2 << "04010000 010105FFFFFFFFFFFD";
        QTest::newRow("Control I pitch, remote Bypass") << 4 << 1 << "04010000 010089FFFFFFFFFFFE";
    }
    void settingsButtonsSendTheirMessages()
    {
        QFETCH(int, control1Row);
        QFETCH(int, remoteRow);
        QFETCH(QString, assign);
        assign.remove(QLatin1Char(' '));
        Session t;
        // The request fills the lists from the pedal first, so the assign message is built from
        // lists matched with its assignments.
        t.request();
        t.sent();
        t.e.log.clear();
        // Clearing the recorded pauses makes the single 100 expected after the click belong to the
        // Assign button.
        t.e.pacer.pauses.clear();
        TformFXsettings& s = t.s();
        s.cmbAssignCtrlUNO->setCurrentIndex(control1Row);
        s.cmbAssignRemote->setCurrentIndex(remoteRow);
        t.e.main().ui().btnAssign->click();
        QCOMPARE(t.sent(), QStringList{assign});
        // The log lines must match exactly, with "lenght" spelled as the code writes it.
        QCOMPARE(t.e.log.lines(),
                 (QStringList{"lenght of assign message: 13", "assign message: " + assign}));
        QVERIFY(t.e.main().ui().btnAssign->isEnabled());
        QCOMPARE(t.e.pacer.pauses, QList<int>{100});
    }

    void saveAndFootswitchMessages()
    {
        Session t;
        t.request();
        t.sent();
        t.e.log.clear();
        t.e.main().ui().btnSaveParameters->click();
        // The store message is "03" followed by 32 zeros, logged together with the line "17".
        QCOMPARE(t.sent(), QStringList{"03" + QString(32, QLatin1Char('0'))});
        QCOMPARE(t.e.log.lines(),
                 (QStringList{"Store settings message (HEX): 03" + QString(32, QLatin1Char('0')),
                              "17"}));

        t.e.log.clear();
        // The first click sends the default boxes as "080000"; after both boxes are checked the
        // second sends "080101", and the pedal then holds mode 3.
        t.e.main().ui().btnSetFootswitchMode->click();
        t.s().chkChangePresetShortPress->setChecked(true);
        t.s().chkBypassLongPress->setChecked(true);
        t.e.main().ui().btnSetFootswitchMode->click();
        QCOMPARE(t.sent(), (QStringList{"080000", "080101"}));
        QCOMPARE(t.e.log.lines(), (QStringList{"footswitch behaviour message: 080000", "080000",
                                               "footswitch behaviour message: 080101", "080101"}));
        QCOMPARE(t.pedal().state().footswitchMode, 3);
    }

    // Runs a round trip: values, assignments and footswitch choices are sent and saved, then the
    // window is reset quietly and a request must restore all of them.
    void thePedalReadsBackWhatWasSent()
    {
        Session t;
        TformFXsettings& s = t.s();
        t.request();
        s.dialInputLevel->setAngle(0);
        s.cmbVariableWavePitch->setCurrentIndex(19);
        s.cmbAssignCtrlUNO->setCurrentIndex(3);
        s.cmbAssignRemote->setCurrentIndex(1);
        s.chkChangePresetShortPress->setChecked(true);
        t.e.main().ui().btnAssign->click();
        t.e.main().ui().btnSetFootswitchMode->click();
        t.e.main().ui().btnSaveParameters->click();
        // storedValues holds input level, wave clip, wave II level and pitch. Angle 0 gives
        // 0x6A8000 and row 19 ("+7") gives 0x655558.
        QCOMPARE(t.pedal().state().storedValues,
                 (std::array<std::uint32_t, 4>{0x6A8000, 0, 0, 0x655558}));

        test::resetSettingsWindowQuietly(s);
        t.request();
        // 0x6A8000 reads back one degree short of 0, at -1.
        QCOMPARE(s.dialInputLevel->angle(), -1); // 0x6A8000 shows one degree short of 0
        QCOMPARE(s.cmbVariableWavePitch->currentText(), QStringLiteral("+7"));
        QCOMPARE(assignRows(s), QStringLiteral("3001"));
        QCOMPARE(flags(s), QStringLiteral("1001"));
        // Only the short-press box was changed, so the mode read back has a long press changing
        // preset rather than bypassing.
        QVERIFY(s.chkChangePresetShortPress->isChecked() &&
                s.chkChangePresetLongPress->isChecked());
    }
};

// QTEST_MAIN builds the application object and runs every private slot of the class as a test.
QTEST_MAIN(TestFXsettingsWindow)
#include "tst_fxsettings_window.moc"
