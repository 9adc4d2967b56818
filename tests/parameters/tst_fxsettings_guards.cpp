// What the settings window must not send: nothing while it shows the pedal's record, no assign
// message built from lists that were never matched with the pedal's assignments, and no live
// message while no pedal is connected or no effect's addresses are known.

#include "SettingsSession.h"
#include "device/HexText.h"
#include "parameters/ParameterMessages.h"
#include "widgets/ArcDial.h"
#include "widgets/WrapButton.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

using Values = QList<quint32>;             // fifteen values in parameter order
using Flags = std::array<std::uint8_t, 4>; // Control I, II, III, remote footswitch
using Targets = std::array<std::uint16_t, 4>;

// The record's values on the pedal, at the addresses of its running algorithm.
void putValues(PedalSimulator& pedal, const Values& values)
{
    PedalState& state = pedal.state();
    for (int n = 0; n < ParameterCount; ++n) {
        if (state.parameterAddresses[n] != NotAssignedTarget)
            state.valueByAddress[state.parameterAddresses[n]] = values[n];
    }
}

// The row of the pitch list that shows a value, or the row it had when no entry equals it.
int pitchRow(quint32 value, int rowBefore)
{
    for (int r = 0; r < int(WavePitchTable.size()); ++r) {
        if (quint32(WavePitchTable[r]) == value)
            return r;
    }
    return rowBefore;
}

const QString NoPedal = QStringLiteral("Not sent, no pedal connected: ");
const QString NoAddresses = QStringLiteral("Not sent, no effect's addresses known: ");

} // namespace

class TestFXsettingsGuards : public QObject {
    Q_OBJECT

private slots:
    void repeatedRequestsLeaveThePedalsValues_data()
    {
        QTest::addColumn<Values>("values");
        // Dry, sub mix, -1, -2, wave, LPF, HPF, attack, balance, split, range, input level, wave
        // clip, wave II level, wave II pitch. The range has no address, so the pedal reports 0.
        QTest::newRow("levels the dials cannot read back")
            << Values{0x14E000, 0x200000, 0x0A0000, 0x7FE000, 0x400000, 12,       8,       5,
                      0x800000, 1,        0,        0x3FE000, 0x6A8000, 0x400000, 0x655558};
        QTest::newRow("values off the level grid, a pitch outside the table")
            << Values{0x000001, 0x3FE123, 0x7FFFFF, 0x123456, 0x600000, 24,       16,      12,
                      0,        0,        0,        0x2A5A5A, 0x000FFF, 0x6B1234, 0x123456};
        QTest::newRow("every dial at its minimum stop, the lowest pitch")
            << Values{0, 0, 0, 0, 0x400000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x200000};
    }
    void repeatedRequestsLeaveThePedalsValues()
    {
        QFETCH(Values, values);
        Session t;
        TformFXsettings& s = t.s();
        // Some values the first record does not hold, so that every dial and the list move.
        s.cmbVariableWavePitch->setCurrentIndex(12);
        for (ArcDial* d : {s.dialDry, s.dialSubMix, s.dialMinus1Oct, s.dialMinus2Oct,
                           s.dialInputLevel, s.dialClipWave, s.dialWave2Level})
            d->setAngle(90);
        t.sent();
        putValues(t.pedal(), values);
        const std::map<std::uint16_t, std::uint32_t> onThePedal = t.pedal().state().valueByAddress;

        for (int i = 0; i < 10; ++i)
            t.request();
        // Ten, and the one that confirmed the connection's first record.
        QCOMPARE(t.sent(), QStringList(11, QStringLiteral("0200")));
        QVERIFY(t.e.log.lines().filter(QStringLiteral("Not sent")).isEmpty());
        QVERIFY(t.pedal().state().valueByAddress == onThePedal);
        for (int n = 0; n < ParameterCount; ++n)
            QCOMPARE(t.e.parameters.value(n), values[n]);

        // The dials and the list show the record.
        const QList<std::pair<ArcDial*, int>> levelDials{
            {s.dialDry, 0},        {s.dialSubMix, 1},      {s.dialMinus1Oct, 2},
            {s.dialMinus2Oct, 3},  {s.dialInputLevel, 11}, {s.dialClipWave, 12},
            {s.dialWave2Level, 13}};
        for (const auto& [dial, n] : levelDials)
            QCOMPARE(dial->angle(), ValueToDialAngle(values[n], 1024, false));
        QCOMPARE(s.cmbVariableWavePitch->currentIndex(), pitchRow(values[14], 12));

        // "Save Parameters" stores what the pedal reported.
        t.e.main().ui().btnSaveParameters->click();
        QCOMPARE(t.sent(), QStringList{storeSettingsMessage(t.e.parameters)});
        QCOMPARE(t.pedal().state().storedValues,
                 (std::array<std::uint32_t, 4>{values[11], values[12], values[13], values[14]}));

        // A turn by the user sends what the dial's new angle gives, as before.
        const int angle = s.dialClipWave->angle() == 90 ? 91 : 90;
        s.dialClipWave->setAngle(angle);
        const std::uint32_t turned = DialAngleToLevelValue(angle);
        QCOMPARE(t.sent(), QStringList{liveParameterMessage(0x0105, turned)});
        QCOMPARE(t.e.parameters.paramWaveClip.value, turned);
    }

    void assignmentsReportedBeforeAnEffectIsOpened_data()
    {
        QTest::addColumn<Flags>("reported");
        QTest::addColumn<Targets>("targets");
        QTest::addColumn<QString>("rowsBefore");
        QTest::addColumn<QString>("rowsAfter");
        QTest::addColumn<QString>("flagsAfter");
        QTest::addColumn<QString>("assignAfter"); // with the remote then set to Bypass
        QTest::newRow("both knobs assigned, remote not")
            << Flags{1, 1, 0, 0} << Targets{0x000A, 0x0105, 0xFFFF, 0xFFFF} << "0000"
            << "1200"
            << "1100"
            << "04010100 01000A0105FFFFFFFE";
        QTest::newRow("Control II on the pitch, remote Preset")
            << Flags{0, 1, 0, 1} << Targets{0xFFFF, 0x0089, 0xFFFF, 0xFFFD} << "0002"
            << "0402"
            << "0101"
            << "04000100 01FFFF0089FFFFFFFE";
        QTest::newRow("a flag with address FFFF matches no parameter")
            << Flags{1, 0, 0, 0} << Targets{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF} << "0000"
            << "0000"
            << "0000"
            << "04000000 01FFFFFFFFFFFFFFFE";
    }
    void assignmentsReportedBeforeAnEffectIsOpened()
    {
        QFETCH(Flags, reported);
        QFETCH(Targets, targets);
        QFETCH(QString, rowsBefore);
        QFETCH(QString, rowsAfter);
        QFETCH(QString, flagsAfter);
        QFETCH(QString, assignAfter);
        assignAfter.remove(QLatin1Char(' '));
        Session t(false);
        TformFXsettings& s = t.s();
        t.connect();
        t.pedal().state().assignFlags = reported;
        t.pedal().state().assignAddresses = targets;
        t.pedal().state().valueByAddress[0x000A] = 0x7FE000;
        t.request();
        QCOMPARE(assignRows(s), rowsBefore);
        // The values are shown and kept, and nothing was sent to placeholder addresses.
        QCOMPARE(s.dialInputLevel->angle(), -45);
        QCOMPARE(t.e.parameters.paramInputLevel.value, 0x7FE000u);
        QCOMPARE(t.sent(), (QStringList{"0200", "0200"})); // a new connection's first record

        // "Assign" would erase the knobs' assignments: it is refused, and says so.
        t.e.main().ui().btnAssign->click();
        QCOMPARE(t.sent(), QStringList{});
        QCOMPARE(t.e.prompts.messages.size(), 1);
        QVERIFY(t.e.prompts.messages.first().contains(QStringLiteral("open the effect")));
        QVERIFY(t.e.log.lines().contains(t.e.prompts.messages.first()));
        t.e.prompts.messages.clear();

        // Opening the effect shows the kept assignments against its addresses.
        t.openEffect(0);
        QCOMPARE(assignRows(s), rowsAfter);
        QCOMPARE(flags(s), flagsAfter);
        s.cmbAssignRemote->setCurrentIndex(1);
        t.e.main().ui().btnAssign->click();
        QCOMPARE(t.sent(), QStringList{assignAfter});
        QVERIFY(t.e.prompts.messages.isEmpty());
    }

    void keptAssignmentsFollowTheAddressesInForce()
    {
        Session t;
        TformFXsettings& s = t.s();
        t.pedal().state().assignFlags = {1, 1, 0, 0};
        t.pedal().state().assignAddresses = {0x0105, 0x000A, 0xFFFF, 0xFFFF};
        t.request();
        QCOMPARE(assignRows(s), QStringLiteral("2100")); // Wave Clip, Input Level

        // Opening the same effect again keeps a choice not sent yet.
        s.cmbAssignCtrlUNO->setCurrentIndex(3);
        t.openEffect(0);
        QCOMPARE(assignRows(s), QStringLiteral("3100"));

        // An effect whose header puts the parameters at other addresses shows the pedal's
        // knobs again against them.
        t.e.main().ui().lstEffects->addItem(QStringLiteral("Other Addresses"));
        t.openEffect(1);
        QCOMPARE(t.e.parameters.paramInputLevel.address, 0x0105);
        QCOMPARE(assignRows(s), QStringLiteral("1200"));
        t.sent();
        t.e.main().ui().btnAssign->click();
        QCOMPARE(t.sent(), QStringList{"04010100000105000AFFFFFFFF"});
    }

    void liveMessagesWaitForAConnection_data()
    {
        QTest::addColumn<bool>("disconnect");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("to"); // an angle, or a row of the pitch list
        QTest::addColumn<QStringList>("unsent");
        for (bool disconnect : {false, true}) {
            const char* when = disconnect ? "after a disconnect: " : "never connected: ";
            QTest::addRow("%sdry one degree", when)
                << disconnect << "dialDry" << -136 << QStringList{"01000B00008000"};
            QTest::addRow("%sinput level into the dead zone", when)
                << disconnect << "dialInputLevel" << -100
                << QStringList{"01000A00000000", "01000A00000000"};
            QTest::addRow("%spitch +12", when)
                << disconnect << "cmbVariableWavePitch" << 24 << QStringList{"01008900800000"};
        }
    }
    void liveMessagesWaitForAConnection()
    {
        QFETCH(bool, disconnect);
        QFETCH(QString, control);
        QFETCH(int, to);
        QFETCH(QStringList, unsent);
        Session t(false);
        TformFXsettings& s = t.s();
        if (disconnect)
            t.connect();
        t.openEffect(0);
        if (disconnect)
            t.e.main().ui().menuDisconnect->trigger();
        t.e.main().ui().menuEnableAllParameters->trigger(); // works while disconnected
        t.sent();
        t.e.log.clear();

        if (ArcDial* dial = dialNamed(s, control))
            dial->setAngle(to);
        else
            s.cmbVariableWavePitch->setCurrentIndex(to);

        QVERIFY2(t.e.prompts.messages.isEmpty(), qPrintable(t.e.prompts.messages.join('\n')));
        QCOMPARE(t.sent(), QStringList{});
        QCOMPARE(t.e.log.lines(), unsent.replaceInStrings(QRegularExpression("^"), NoPedal));
        // The window still holds the new value, as after a failed write.
        const int index = control == QLatin1String("dialDry")          ? 0
                          : control == QLatin1String("dialInputLevel") ? 11
                                                                       : 14;
        QCOMPARE(hexNumber(t.e.parameters.value(index), 8), unsent.last().right(8));
    }

    // Connected to the pedal's bootloader, a turn sends nothing: the bootloader would take the
    // message for a command.
    void noLiveMessageReachesTheBootloader()
    {
        Session t(false);
        t.e.main().connection().menuFirmwareUpgradeModeClick();
        t.connect();
        t.openEffect(0);
        QCOMPARE(t.e.prompts.messages,
                 QStringList{"Connection to bootloader succeeded, ready for firmware upgrade"});
        t.e.prompts.messages.clear();
        t.e.log.clear();
        t.pedal().clearReceived();
        dialNamed(t.s(), QStringLiteral("dialInputLevel"))->setAngle(-90 - 135);
        QVERIFY(t.pedal().received().isEmpty());
        QVERIFY(t.e.prompts.messages.isEmpty());
        QCOMPARE(t.e.log.lines().size(), 1);
        QVERIFY(t.e.log.lines().first().startsWith(
            QStringLiteral("Not sent, the pedal is connected in upgrade mode: 01000A")));
    }

    void aHeaderThatCannotBeReadStopsLiveMessages_data()
    {
        QTest::addColumn<QString>("effect");
        QTest::newRow("a character that is no hex digit") << "Damaged Header";
        QTest::newRow("a header cut short") << "Short Header";
    }
    void aHeaderThatCannotBeReadStopsLiveMessages()
    {
        QFETCH(QString, effect);
        Session t;
        TformFXsettings& s = t.s();
        t.request();
        t.sent();
        t.e.main().ui().lstEffects->addItem(effect);
        t.openEffect(1);
        QVERIFY(!t.e.parameters.addressesRead);
        QVERIFY(t.e.log.lines().contains(
            QStringLiteral("No parameter addresses in this effect's header: no live message is "
                           "sent until an effect with a readable header is opened.")));
        t.e.log.clear();

        // The first effect's addresses are still held, but nothing goes to them.
        s.dialInputLevel->setAngle(0);
        s.cmbVariableWavePitch->setCurrentIndex(24);
        QCOMPARE(t.sent(), QStringList{});
        QCOMPARE(t.e.log.lines(),
                 (QStringList{NoAddresses + "01000A006A8000", NoAddresses + "01008900800000"}));
        t.e.main().ui().btnAssign->click();
        QCOMPARE(t.sent(), QStringList{});
        QCOMPARE(t.e.prompts.messages.size(), 1);
        t.e.prompts.messages.clear();

        // An effect with a good header brings the live messages back.
        t.openEffect(0);
        s.dialInputLevel->setAngle(-45);
        QCOMPARE(t.sent(), QStringList{"01000A007FE000"});
        QVERIFY(t.e.prompts.messages.isEmpty());
    }

    void beforeAnyEffectIsOpenedATurnSendsNothing()
    {
        Session t(false);
        t.connect();
        t.s().dialClipWave->setAngle(0);
        QCOMPARE(t.sent(), QStringList{});
        QCOMPARE(t.e.log.lines().filter(QStringLiteral("Not sent")),
                 QStringList{NoAddresses + "01FFFF006A8000"});
        QCOMPARE(t.e.parameters.paramWaveClip.value, 0x6A8000u);
    }
};

QTEST_MAIN(TestFXsettingsGuards)
#include "tst_fxsettings_guards.moc"
