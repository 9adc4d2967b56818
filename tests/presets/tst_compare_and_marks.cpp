// What the dials say about the pedal, and the compare between the edits and the reference: the
// main window and its settings window on a simulated pedal.

#include "SettingsSession.h"
#include "app/MainWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"
#include "preferences/Looks.h"
#include "presets/PresetController.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

using namespace gravoc;
using namespace gravoc::test;

namespace {

constexpr int InputLevel = 11;
constexpr int Wave2Level = 13;
const int WaveClip = parameterIndexByName(QStringLiteral("Wave Clip")).value_or(-1);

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

// One notch of a mouse wheel, up (away from the player) for a positive count.
void turnWheel(QWidget& widget, int notches)
{
    const QPointF centre(10, 10);
    QWheelEvent event(centre, widget.mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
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
            << "reconnect" << QStringList()
            << QStringList{QStringLiteral("Input Level 300 \u2192 5")};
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
        QCOMPARE(t.s().dialInputLevel->readout(),
                 send ? QStringLiteral("700") : QStringLiteral("300"));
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
        QCOMPARE(t.sent(), QStringList{liveParameterMessage(p.address(Wave2Level), level(100))});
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

    // Whatever happens while the reference is on, the menu's tick, the compare and the status
    // line agree, and the line says what happened. A change of one value edits the reference the
    // player hears and ends the compare; one Undo brings the edits back.
    void aChangeDuringACompare_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("inputLevel");       // after the action
        QTest::addColumn<QString>("undo");         // the Undo item's text after the action
        QTest::addColumn<int>("inputLevelUndone"); // after one Undo
        QTest::addColumn<int>("wave2LevelUndone");
        QTest::addColumn<bool>("comparingUndone"); // one Undo goes back into the compare
        const QString ended = QString::fromLatin1(PresetController::CompareEndedByTurn);
        QTest::newRow("a wheel notch")
            << "wheel" << ended << 512 << "&Undo Wave II Level, ending Compare" << 640 << 200
            << false;
        QTest::newRow("a wheel burst")
            << "burst" << ended << 512 << "&Undo Wave II Level, ending Compare" << 640 << 200
            << false;
        QTest::newRow("a typed value")
            << "typed" << ended << 512 << "&Undo Wave II Level, ending Compare" << 640 << 200
            << false;
        QTest::newRow("a pitch row")
            << "pitch" << ended << 512 << "&Undo Wave II Pitch, ending Compare" << 640 << 200
            << false;
        QTest::newRow("Compare again")
            << "compare"
            << "Edits back: 2 sent" << 640 << "&Undo End Compare" << 512 << 100 << true;
        QTest::newRow("Undo") << "undo"
                              << "Undone: Compare" << 640 << "&Undo Wave II Level" << 640 << 100
                              << false;
        QTest::newRow("a preset") << "preset"
                                  << "Preset p1: 1 sent" << 700 << "&Undo Load Preset p1" << 512
                                  << 100 << true;
    }
    void aChangeDuringACompare()
    {
        QFETCH(QString, action);
        QFETCH(QString, status);
        QFETCH(int, inputLevel);
        QFETCH(QString, undo);
        QFETCH(int, inputLevelUndone);
        QFETCH(int, wave2LevelUndone);
        QFETCH(bool, comparingUndone);
        Session t;
        PedalState& pedal = t.pedal().state();
        pedal.valueByAddress[pedal.parameterAddresses[InputLevel]] = level(512);
        pedal.valueByAddress[pedal.parameterAddresses[Wave2Level]] = level(100);
        t.request();
        TformFXsettings& s = t.s();
        TformMain& m = t.e.main();
        ParameterSet& p = t.e.parameters;
        QVERIFY(s.enterDialValue(s.dialInputLevel, QStringLiteral("640")));
        QVERIFY(s.enterDialValue(s.dialWave2Level, QStringLiteral("200")));
        QAction* compare = m.ui().menuCompare;
        // The tick, the compare and the status line say the same at every moment.
        const auto agree = [&](bool comparing) {
            QCOMPARE(m.presets().isComparing(), comparing);
            QCOMPARE(compare->isChecked(), comparing);
            QCOMPARE(m.ui().lblStatus->text().contains(QStringLiteral("Comparing")), comparing);
            // And the settings window, where the player looks.
            QCOMPARE(s.btnCompare->isChecked(), comparing);
            QCOMPARE(s.lblCompare->text(), comparing
                                               ? QStringLiteral("Compare on: reference playing")
                                               : QStringLiteral("Compare off: your edits playing"));
        };
        agree(false);
        compare->trigger();
        agree(true);
        QVERIFY(s.lblCompare->toolTip().contains(QStringLiteral("Input Level 640 \u2192 512")));
        t.sent();

        if (action == QLatin1String("wheel")) {
            turnWheel(*s.dialWave2Level, 1);
        } else if (action == QLatin1String("burst")) {
            for (int n = 0; n < 3; ++n) {
                turnWheel(*s.dialWave2Level, 1);
                agree(false);
            }
        } else if (action == QLatin1String("typed")) {
            QVERIFY(s.enterDialValue(s.dialWave2Level, QStringLiteral("300")));
        } else if (action == QLatin1String("pitch")) {
            s.cmbVariableWavePitch->setCurrentIndex(
                s.cmbVariableWavePitch->currentIndex() == 3 ? 4 : 3);
        } else if (action == QLatin1String("compare")) {
            compare->trigger();
        } else if (action == QLatin1String("undo")) {
            m.ui().menuUndo->trigger();
        } else if (action == QLatin1String("preset")) {
            PresetValues preset = currentValues(p);
            preset[InputLevel] = level(700);
            m.presets().applyPresetValues(preset, QStringLiteral("p1"));
        }
        agree(false);
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: ") + status);
        // Whole at the label's designed width.
        QCOMPARE(m.ui().lblStatus->shownText(), m.ui().lblStatus->text());
        if (status == QLatin1String(PresetController::CompareEndedByTurn)) {
            QVERIFY(m.ui().lblStatus->toolTip().contains(
                QLatin1String(PresetController::CompareEndedByTurnDetail)));
        }
        QCOMPARE(p.value(InputLevel), level(inputLevel));
        QCOMPARE(m.ui().menuUndo->text(), undo);

        const PresetValues beforeUndo = currentValues(p);
        t.sent();
        m.ui().menuUndo->trigger();
        agree(comparingUndone);
        QCOMPARE(p.value(InputLevel), level(inputLevelUndone));
        QCOMPARE(p.value(Wave2Level), level(wave2LevelUndone));
        // The pedal received exactly the values that one Undo changed.
        QStringList changed;
        for (int n : {InputLevel, Wave2Level}) {
            if (beforeUndo[n] != p.value(n))
                changed << liveParameterMessage(p.address(n), p.value(n));
        }
        QStringList received = t.sent();
        for (const QString& message : changed)
            QVERIFY2(received.contains(message), qPrintable(received.join(QLatin1Char(' '))));
    }

    // The settings window's button switches the compare as the menu item does, sending only
    // what differs each way, and sits in the window's free space: no designed control moves or
    // is covered.
    void theSettingsWindowSwitchesTheCompare()
    {
        Session t;
        PedalState& pedal = t.pedal().state();
        pedal.valueByAddress[pedal.parameterAddresses[InputLevel]] = level(512);
        t.request();
        TformFXsettings& s = t.s();
        TformMain& m = t.e.main();
        ParameterSet& p = t.e.parameters;
        QCOMPARE(s.size(), QSize(323, 517));
        for (QWidget* added :
             {static_cast<QWidget*>(s.lblCompare), static_cast<QWidget*>(s.btnCompare)}) {
            QVERIFY(s.rect().contains(added->geometry()));
            for (QWidget* other : s.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other == s.lblCompare || other == s.btnCompare || other->isWindow())
                    continue;
                QVERIFY2(!other->geometry().intersects(added->geometry()),
                         qPrintable(other->objectName() + QStringLiteral(" is covered")));
            }
        }

        // With nothing edited there is nothing to compare: the button stays up.
        s.btnCompare->click();
        QVERIFY(!s.btnCompare->isChecked());
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Compare: nothing differs"));

        QVERIFY(s.enterDialValue(s.dialInputLevel, QStringLiteral("640")));
        t.sent();
        s.btnCompare->click();
        QVERIFY(s.btnCompare->isChecked());
        QVERIFY(m.ui().menuCompare->isChecked());
        QCOMPARE(s.lblCompare->text(), QStringLiteral("Compare on: reference playing"));
        QCOMPARE(t.sent(), QStringList{liveParameterMessage(p.address(InputLevel), level(512))});
        s.btnCompare->click();
        QVERIFY(!s.btnCompare->isChecked());
        QVERIFY(!m.ui().menuCompare->isChecked());
        QCOMPARE(s.lblCompare->text(), QStringLiteral("Compare off: your edits playing"));
        QCOMPARE(t.sent(), QStringList{liveParameterMessage(p.address(InputLevel), level(640))});
        // The menu item moves the button too.
        m.ui().menuCompare->trigger();
        QVERIFY(s.btnCompare->isChecked());
    }

    // The compare's words and button fit their places in every look, in both states.
    void theCompareControlsFitInEveryLook()
    {
        Session t;
        TformFXsettings& s = t.s();
        s.show();
        for (int look = 0; look < LookCount; ++look) {
            const std::optional<QString> sheet = lookStyleSheet(lookResourceName(look));
            QVERIFY(sheet);
            qApp->setStyleSheet(*sheet);
            for (bool comparing : {false, true}) {
                s.showCompare(comparing, {});
                const QString where = QStringLiteral("look %1, %2").arg(look).arg(comparing);
                QVERIFY2(s.btnCompare->sizeHint().width() <= s.btnCompare->width(),
                         qPrintable(where));
                QVERIFY2(s.lblCompare->sizeHint().width() <= s.lblCompare->width(),
                         qPrintable(where));
            }
        }
        qApp->setStyleSheet(QString());
    }

    // A dial set to a value it only points near (200 points where a turn reads 194) is turned
    // from the value: a notch up raises it to the next place, a notch down lowers it to the one
    // before, whether the value came from the pedal, a compare's reference or a typed entry.
    void wheelTurnsFromTheValueShown_data()
    {
        QTest::addColumn<QString>("shownBy");
        QTest::addColumn<QList<int>>("notches");
        QTest::addColumn<QList<int>>("levels"); // the Wave Clip levels the pedal received
        const QList<int> up{1};
        const QList<int> down{-1};
        QTest::newRow("compare, up") << "compare" << up << QList<int>{202};
        QTest::newRow("compare, down") << "compare" << down << QList<int>{198};
        QTest::newRow("compare, up twice") << "compare" << QList<int>{1, 1} << QList<int>{202, 205};
        // A fast wheel turns ten degrees at once, as a page does.
        QTest::newRow("compare, ten notches at once")
            << "compare" << QList<int>{10} << QList<int>{236};
        QTest::newRow("request, up") << "request" << up << QList<int>{202};
        QTest::newRow("request, down") << "request" << down << QList<int>{198};
        QTest::newRow("typed, up") << "typed" << up << QList<int>{202};
        QTest::newRow("typed, up then down")
            << "typed" << QList<int>{1, -1} << QList<int>{202, 198};
        // A value the pointer reads exactly turns place by place, as it always has.
        QTest::newRow("on a place, up") << "place" << up << QList<int>{8};
        QTest::newRow("on a place, down") << "place" << down << QList<int>{0};
    }
    void wheelTurnsFromTheValueShown()
    {
        QFETCH(QString, shownBy);
        QFETCH(QList<int>, notches);
        QFETCH(QList<int>, levels);
        Session t;
        PedalState& pedal = t.pedal().state();
        const std::uint16_t address = pedal.parameterAddresses[WaveClip];
        pedal.valueByAddress[address] = level(shownBy == QLatin1String("place") ? 4 : 200);
        t.request();
        TformFXsettings& s = t.s();
        if (shownBy == QLatin1String("compare")) {
            QVERIFY(s.enterDialValue(s.dialClipWave, QStringLiteral("300")));
            t.e.main().ui().menuCompare->trigger();
            QVERIFY(t.e.main().presets().isComparing());
        } else if (shownBy == QLatin1String("typed")) {
            QVERIFY(s.enterDialValue(s.dialClipWave, QStringLiteral("500")));
            QVERIFY(s.enterDialValue(s.dialClipWave, QStringLiteral("200")));
        }
        t.sent();
        QStringList expected;
        for (int n = 0; n < notches.size(); ++n) {
            turnWheel(*s.dialClipWave, notches[n]);
            expected << liveParameterMessage(address, level(levels[n]));
        }
        QCOMPARE(t.sent(), expected);
        QCOMPARE(t.e.parameters.value(WaveClip), level(levels.last()));
        QCOMPARE(s.dialClipWave->readout(), QString::number(levels.last()));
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
