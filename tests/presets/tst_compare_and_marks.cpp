// What the dials say about the pedal, and the compare between the edits and the reference: the
// main window and its settings window on a simulated pedal.

#include "SettingsSession.h"
#include "app/MainWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"
#include "presets/PresetController.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

constexpr int InputLevel = 11;
constexpr int Wave2Level = 13;

std::uint32_t level(int n)
{
    return std::uint32_t(n) << 13;
}

// Every dial that carries a mark, by name, with what it says.
QStringList marks(TformFXsettings& s)
{
    QStringList found;
    for (ArcDial* dial : s.findChildren<ArcDial*>()) {
        if (dial->isOffPedal())
            found << dial->objectName() + QStringLiteral(": ") + s.dialMark(dial);
    }
    found.sort();
    return found;
}

// Connects, opens the effect, and has the pedal hold Input Level 300; its address.
std::uint16_t connectHoldingInputLevel300(Session& t)
{
    t.connect();
    t.openEffect(0);
    PedalState& pedal = t.pedal().state();
    const std::uint16_t address = pedal.parameterAddresses[InputLevel];
    pedal.valueByAddress[address] = level(300);
    return address;
}

} // namespace

class TestCompareAndMarks : public QObject {
    Q_OBJECT

private slots:
    // A dial is marked whenever it shows a value the pedal is not known to hold, and the next
    // Request brings the two together and says what it replaced.
    void marksTheDialsThePedalDoesNotFollow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QStringList>("replaced"); // by the next Request
        QTest::newRow("preset, connected") << "preset connected" << QStringList() << QStringList();
        QTest::newRow("preset, disconnected")
            << "preset disconnected"
            << QStringList{QStringLiteral("dialInputLevel: here 700, the pedal has 300")}
            << QStringList{QStringLiteral("Input Level 700 \u2192 300")};
        QTest::newRow("preset, never read")
            << "preset unread"
            << QStringList{QStringLiteral("dialInputLevel: here 700, not sent to the pedal")}
            << QStringList{QStringLiteral("Input Level 700 \u2192 300")};
        QTest::newRow("undo, disconnected")
            << "undo disconnected"
            << QStringList{QStringLiteral("dialInputLevel: here 300, the pedal has 700")}
            << QStringList{QStringLiteral("Input Level 300 \u2192 700")};
        QTest::newRow("reconnect, the pedal's knob turned")
            << "reconnect" << QStringList() << QStringList{QStringLiteral("Input Level 300 \u2192 5")};
    }
    void marksTheDialsThePedalDoesNotFollow()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, marked);
        QFETCH(QStringList, replaced);
        Session t(false);
        const std::uint16_t address = connectHoldingInputLevel300(t);
        PedalState& pedal = t.pedal().state();
        if (path != QLatin1String("preset unread"))
            t.request();
        TformMain& m = t.e.main();
        PresetValues preset = currentValues(t.e.parameters);
        preset[InputLevel] = level(700);
        if (path == QLatin1String("preset connected")) {
            m.presets().ApplyPresetValues(preset);
        } else if (path == QLatin1String("preset disconnected")) {
            m.ui().menuDisconnect->trigger();
            m.presets().ApplyPresetValues(preset);
        } else if (path == QLatin1String("preset unread")) {
            m.ui().menuDisconnect->trigger();
            m.presets().ApplyPresetValues(preset);
        } else if (path == QLatin1String("undo disconnected")) {
            QVERIFY(t.s().enterDialValue(t.s().dialInputLevel, QStringLiteral("700")));
            QCOMPARE(pedal.valueByAddress[address], level(700));
            m.ui().menuDisconnect->trigger();
            m.ui().menuUndo->trigger();
        } else if (path == QLatin1String("reconnect")) {
            m.ui().menuDisconnect->trigger();
            pedal.valueByAddress[address] = level(5);
            t.connect();
        }
        QCOMPARE(marks(t.s()), marked);

        if (!t.e.main().ui().menuDisconnect->isEnabled())
            t.connect();
        t.request();
        QCOMPARE(marks(t.s()), QStringList());
        QCOMPARE(t.s().lastReadDifferences(), replaced);
    }

    // Edits made while the pedal was away meet it at the next read: the player is asked, once,
    // with the differences in the player's units, whether they go to the pedal; no (the default)
    // takes the pedal's values.
    void editsThePedalLacksAreOfferedAtTheNextRead_data()
    {
        QTest::addColumn<bool>("send");
        QTest::newRow("sent") << true;
        QTest::newRow("the pedal's kept") << false;
    }
    void editsThePedalLacksAreOfferedAtTheNextRead()
    {
        QFETCH(bool, send);
        Session t(false);
        const std::uint16_t address = connectHoldingInputLevel300(t);
        PedalState& pedal = t.pedal().state();
        t.request();
        TformMain& m = t.e.main();
        m.ui().menuDisconnect->trigger();
        PresetValues preset = currentValues(t.e.parameters);
        preset[InputLevel] = level(700);
        m.presets().ApplyPresetValues(preset);
        t.connect();
        t.sent();

        t.e.prompts.answers.enqueue(send);
        t.request();
        QCOMPARE(t.e.prompts.questions.size(), 1);
        QVERIFY2(t.e.prompts.questions[0].contains(QStringLiteral("Input Level 300 \u2192 700")),
                 qPrintable(t.e.prompts.questions[0]));
        QCOMPARE(pedal.valueByAddress[address], send ? level(700) : level(300));
        QCOMPARE(t.s().dialInputLevel->readout(), send ? QStringLiteral("700") : QStringLiteral("300"));
        // Besides the requests, only the edit, when the player sends it.
        const QStringList live = t.sent().filter(QRegularExpression(QStringLiteral("^01")));
        QCOMPARE(live, send ? QStringList{liveParameterMessage(t.e.parameters.address(InputLevel),
                                                               level(700))}
                            : QStringList());
        QCOMPARE(marks(t.s()), QStringList());
        // Asked once: the next read finds nothing to ask about.
        t.request();
        QCOMPARE(t.e.prompts.questions.size(), 1);
    }

    // Compare sends only the values that differ, each way, shows the reference meanwhile, and
    // is undone step by step.
    void comparesTheEditsWithTheReference()
    {
        Session t;
        PedalState& pedal = t.pedal().state();
        const std::uint16_t inputLevel = pedal.parameterAddresses[InputLevel];
        const std::uint16_t wave2Level = pedal.parameterAddresses[Wave2Level];
        pedal.valueByAddress[inputLevel] = level(512);
        pedal.valueByAddress[wave2Level] = level(100);
        t.request();
        TformFXsettings& s = t.s();
        QVERIFY(s.enterDialValue(s.dialInputLevel, QStringLiteral("640")));
        QVERIFY(s.enterDialValue(s.dialWave2Level, QStringLiteral("200")));
        t.sent();
        ParameterSet& p = t.e.parameters;
        TformMain& m = t.e.main();
        QAction* compare = m.ui().menuCompare;
        QCOMPARE(compare->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));

        compare->trigger();
        QVERIFY(compare->isChecked());
        QCOMPARE(t.sent(), QStringList({liveParameterMessage(p.address(InputLevel), level(512)),
                                        liveParameterMessage(p.address(Wave2Level), level(100))}));
        QCOMPARE(p.value(InputLevel), level(512));
        QCOMPARE(s.dialInputLevel->readout(), QStringLiteral("512"));
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Comparing"));
        QVERIFY2(compare->toolTip().contains(QStringLiteral("Input Level 640 \u2192 512\n"
                                                            "Wave II Level 200 \u2192 100")),
                 qPrintable(compare->toolTip()));
        QVERIFY(m.ui().lblStatus->toolTip().contains(QStringLiteral("Input Level 640 \u2192 512")));
        QCOMPARE(marks(s), QStringList());

        compare->trigger();
        QVERIFY(!compare->isChecked());
        QCOMPARE(t.sent(), QStringList({liveParameterMessage(p.address(InputLevel), level(640)),
                                        liveParameterMessage(p.address(Wave2Level), level(200))}));
        QCOMPARE(p.value(Wave2Level), level(200));

        // Both were steps: undoing the end brings the reference back, undoing the start the
        // edits.
        QCOMPARE(m.ui().menuUndo->text(), QStringLiteral("&Undo End Compare"));
        m.ui().menuUndo->trigger();
        QCOMPARE(p.value(InputLevel), level(512));
        m.ui().menuUndo->trigger();
        QCOMPARE(p.value(InputLevel), level(640));
        t.sent();

        // A turn while comparing ends the compare from what is shown.
        compare->trigger();
        QVERIFY(s.enterDialValue(s.dialWave2Level, QStringLiteral("300")));
        QVERIFY(!compare->isChecked());
        QVERIFY(!m.presets().isComparing());
        t.sent();
        compare->trigger(); // compares the reference with what is shown now
        QCOMPARE(t.sent(),
                 QStringList{liveParameterMessage(p.address(Wave2Level), level(100))});
        compare->trigger();
        t.sent();

        // A store makes what the pedal keeps the reference: nothing differs from it then.
        m.ui().btnSaveParameters->click();
        t.sent();
        compare->trigger();
        QVERIFY(!compare->isChecked());
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Compare: nothing differs"));
        QVERIFY(t.sent().isEmpty());
    }

    void comparesNothingBeforeAReference()
    {
        Session t;
        TformMain& m = t.e.main();
        m.ui().menuCompare->trigger();
        QVERIFY(!m.ui().menuCompare->isChecked());
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Compare: Request first"));
        QVERIFY(t.sent().isEmpty());
        t.request();
        t.sent(); // the request itself
        m.ui().menuCompare->trigger();
        QVERIFY(!m.ui().menuCompare->isChecked());
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Compare: nothing differs"));
        QVERIFY(t.sent().isEmpty());
    }
};

QTEST_MAIN(TestCompareAndMarks)
#include "tst_compare_and_marks.moc"
