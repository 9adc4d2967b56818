// The set list in the editor, on the simulated pedal: the Live view's keys, each step's bytes and
// the pedal's record as its confirmation, a step the pedal does not confirm, two quick steps, and
// the set list window that makes the list.

#include "SettingsSession.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "presets/SetList.h"
#include "setlist/LiveViewWindow.h"
#include "setlist/SetListController.h"
#include "setlist/SetListPlayer.h"
#include "setlist/SetListWindow.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

constexpr int InputLevel = 11;
constexpr int WaveClip = 12;
constexpr std::uint16_t InputLevelAddress = 0x000A;
constexpr std::uint16_t WaveClipAddress = 0x0105;

constexpr std::uint32_t level(int l)
{
    return std::uint32_t(l) << 13;
}

// A preset that holds the values the editor shows at its start, but for its Input Level and Wave
// Clip.
SetListEntry entry(Session& t, const QString& name, int inputLevel, int waveClip)
{
    SetListEntry e{name, {}, currentValues(t.e.parameters)};
    e.values[InputLevel] = level(inputLevel);
    e.values[WaveClip] = level(waveClip);
    return e;
}

QString live(std::uint16_t address, std::uint32_t value)
{
    return QStringLiteral("01%1%2")
        .arg(address, 4, 16, QLatin1Char('0'))
        .arg(value, 8, 16, QLatin1Char('0'))
        .toUpper();
}

std::uint32_t onPedal(Session& t, int parameter)
{
    const PedalState& s = t.pedal().state();
    const auto found = s.valueByAddress.find(s.parameterAddresses[std::size_t(parameter)]);
    return found == s.valueByAddress.end() ? 0 : found->second;
}

// The editor connected with its effect open and the pedal read (as Read on Connect reads it), a
// set list of three in the player and its Live view open.
struct Live {
    Session t;
    SetListController& setLists = t.e.main().setLists();
    SetListPlayer& player = setLists.player();
    LiveViewWindow* view = nullptr;

    Live()
    {
        t.request();
        player.setList(SetList{{entry(t, QStringLiteral("Fat Octave"), 512, 100),
                                entry(t, QStringLiteral("Clean"), 300, 100),
                                entry(t, QStringLiteral("Lead"), 900, 40)}},
                       QStringLiteral("/shows/Friday.json"));
        setLists.menuLiveView->trigger();
        view = &setLists.liveView();
        t.sent();
    }
    void key(int k) { QTest::keyClick(view, Qt::Key(k)); }
};

} // namespace

class TestLiveView : public QObject {
    Q_OBJECT

private slots:
    // Each forward key sends the next preset as a loaded preset does, then asks for the pedal's
    // record; the window shows the sound, its confirmation and the next sound.
    void aKeyStepsAndThePedalConfirms_data()
    {
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("back");
        QTest::newRow("Space, Left") << int(Qt::Key_Space) << int(Qt::Key_Left);
        QTest::newRow("Right, Page Up") << int(Qt::Key_Right) << int(Qt::Key_PageUp);
        QTest::newRow("Page Down, Left") << int(Qt::Key_PageDown) << int(Qt::Key_Left);
    }
    void aKeyStepsAndThePedalConfirms()
    {
        QFETCH(int, forward);
        QFETCH(int, back);
        Live l;
        QCOMPARE(l.view->lblCurrent->text(), QStringLiteral("Ready"));
        QCOMPARE(l.view->lblNext->text(), QStringLiteral("Next: Fat Octave"));

        l.key(forward);
        QCOMPARE(l.t.sent(), (QStringList{live(InputLevelAddress, level(512)),
                                          live(WaveClipAddress, level(100)), "0200"}));
        QCOMPARE(l.player.state(), SetListPlayer::StepState::Confirmed);
        QCOMPARE(l.view->lblCurrent->text(), QStringLiteral("Fat Octave"));
        QCOMPARE(l.view->lblState->text(), QStringLiteral("\u2713 Confirmed by the pedal"));
        QCOMPARE(l.view->lblState->property("state").toString(), QStringLiteral("confirmed"));
        QCOMPARE(l.view->lblNext->text(), QStringLiteral("Next: Clean"));
        QCOMPARE(l.view->lblPosition->text(), QStringLiteral("Set list: Friday \u2014 1 / 3"));

        l.key(forward);
        QCOMPARE(l.t.sent(), (QStringList{live(InputLevelAddress, level(300)), "0200"}));
        QCOMPARE(onPedal(l.t, InputLevel), level(300));
        QCOMPARE(l.view->lblCurrent->text(), QStringLiteral("Clean"));

        l.key(back);
        QCOMPARE(l.t.sent(), (QStringList{live(InputLevelAddress, level(512)), "0200"}));
        QCOMPARE(l.view->lblCurrent->text(), QStringLiteral("Fat Octave"));
        QCOMPARE(l.player.state(), SetListPlayer::StepState::Confirmed);
        // The dials show the sound, which the pedal is known to hold: no dial is marked.
        QCOMPARE(l.t.e.parameters.value(InputLevel), level(512));
        QCOMPARE(l.t.s().dialMark(dialNamed(l.t.s(), QStringLiteral("dialInputLevel"))), QString());
    }

    // At the ends of the list a step goes nowhere and sends nothing; Return sends the sound shown
    // again, and Home goes back to the first.
    void theEndsOfTheList()
    {
        Live l;
        l.key(Qt::Key_Left);
        QCOMPARE(l.t.sent(), QStringList());
        for (int k = 0; k < 4; ++k)
            l.key(Qt::Key_Space);
        QCOMPARE(l.view->lblCurrent->text(), QStringLiteral("Lead"));
        QCOMPARE(l.view->lblNext->text(), QStringLiteral("End of the set list"));
        l.t.sent();
        l.key(Qt::Key_Space);
        QCOMPARE(l.t.sent(), QStringList());
        // Sent again: the editor holds it already, so only the record is asked for.
        l.key(Qt::Key_Return);
        QCOMPARE(l.t.sent(), QStringList{"0200"});
        QCOMPARE(l.player.state(), SetListPlayer::StepState::Confirmed);
        l.key(Qt::Key_Home);
        QCOMPARE(l.view->lblCurrent->text(), QStringLiteral("Fat Octave"));
        QCOMPARE(onPedal(l.t, InputLevel), level(512));
    }

    // A pedal that takes the message but not the value: the step is marked at once, in red and
    // in words, and the dial says what the pedal holds.
    void aStepThePedalDoesNotConfirmIsMarked()
    {
        Live l;
        l.t.pedal().faults().ignoredAddress = InputLevelAddress;
        l.key(Qt::Key_Space);
        QCOMPARE(l.t.sent(), (QStringList{live(InputLevelAddress, level(512)),
                                          live(WaveClipAddress, level(100)), "0200"}));
        QCOMPARE(l.player.state(), SetListPlayer::StepState::NotConfirmed);
        QCOMPARE(
            l.view->lblState->text(),
            QStringLiteral("\u2717 Not confirmed: Input Level: the pedal has 0, the preset 512"));
        QCOMPARE(l.view->lblState->property("state").toString(), QStringLiteral("failed"));
        QVERIFY(l.view->lblState->palette().color(l.view->lblState->backgroundRole()).red() > 150);
        QVERIFY2(
            l.t.s()
                .dialMark(dialNamed(l.t.s(), QStringLiteral("dialInputLevel")))
                .contains(QStringLiteral("the pedal has 0")),
            qPrintable(l.t.s().dialMark(dialNamed(l.t.s(), QStringLiteral("dialInputLevel")))));
        QVERIFY2(l.t.e.main().statusLine().text().contains(QStringLiteral("step 1 not confirmed")),
                 qPrintable(l.t.e.main().statusLine().text()));
        // The next step the pedal takes whole is confirmed again.
        l.t.pedal().faults().ignoredAddress = -1;
        l.key(Qt::Key_Space);
        QCOMPARE(l.player.state(), SetListPlayer::StepState::Confirmed);
    }

    // Two keys in quick succession: the second comes while the first step waits for the record.
    // It does not wait for the first to end, and the pedal ends on the second sound, confirmed.
    void twoQuickStepsEndOnTheSecondConfirmed()
    {
        Live l;
        QSignalSpy running(&l.setLists, &SetListController::stepRunningChanged);
        bool pressed = false;
        bool runningAtPress = false;
        l.t.e.pacer.onIdle = [&] {
            if (pressed)
                return;
            pressed = true;
            runningAtPress = l.setLists.stepRunning();
            l.key(Qt::Key_Space);
            // The window shows the target at once, while the step to it waits its turn.
            QCOMPARE(l.view->lblCurrent->text(), QStringLiteral("Clean"));
            QCOMPARE(l.view->lblState->text(), QStringLiteral("Sending\u2026"));
        };
        l.key(Qt::Key_Space);
        l.t.e.pacer.onIdle = {};
        QVERIFY(pressed);
        QVERIFY(runningAtPress);
        QCOMPARE(l.t.sent(), (QStringList{live(InputLevelAddress, level(512)),
                                          live(WaveClipAddress, level(100)), "0200",
                                          live(InputLevelAddress, level(300)), "0200"}));
        QCOMPARE(l.view->lblCurrent->text(), QStringLiteral("Clean"));
        QCOMPARE(l.player.state(), SetListPlayer::StepState::Confirmed);
        QCOMPARE(onPedal(l.t, InputLevel), level(300));
        // One run for both steps: the busy flag went up once and came down once.
        QCOMPARE(running.size(), 2);
        QCOMPARE(running.at(0).at(0).toBool(), true);
        QCOMPARE(running.at(1).at(0).toBool(), false);
        QVERIFY(!l.setLists.stepRunning());
    }

    // A key while another exchange holds the pedal (a Request): the step waits for its end, then
    // goes, and is confirmed.
    void aStepWaitsForAnotherExchange()
    {
        Live l;
        bool pressed = false;
        l.t.e.pacer.onIdle = [&] {
            if (pressed)
                return;
            pressed = true;
            l.key(Qt::Key_Space);
            QCOMPARE(l.view->lblState->text(), QStringLiteral("Waiting for the pedal\u2026"));
        };
        l.t.e.main().ui().btnRequest->click();
        l.t.e.pacer.onIdle = {};
        QVERIFY(pressed);
        QTRY_COMPARE(l.player.state(), SetListPlayer::StepState::Confirmed);
        QCOMPARE(onPedal(l.t, InputLevel), level(512));
        QVERIFY(!l.setLists.stepRunning());
    }

    // Without a pedal nothing goes out, and the step says why, in red.
    void aStepWithoutThePedalIsNotSent()
    {
        Live l;
        l.t.e.main().ui().menuDisconnect->trigger();
        l.t.e.prompts.messages.clear();
        l.key(Qt::Key_Space);
        QCOMPARE(l.player.state(), SetListPlayer::StepState::NotSent);
        QVERIFY2(l.view->lblState->text().startsWith(QStringLiteral("\u2717 Not sent: ")),
                 qPrintable(l.view->lblState->text()));
        QCOMPARE(l.view->lblState->property("state").toString(), QStringLiteral("failed"));
        QCOMPARE(l.t.sent(), QStringList());
    }

    // The set list window: presets added from their files (as the library's Add to Set List
    // adds them), ordered, saved, and opened again; a file that is no preset is named.
    void theSetListWindowMakesAList()
    {
        Session t;
        QTemporaryDir dir;
        QStringList files;
        for (const QString name : {"Fat", "Clean", "Lead"}) {
            const QString path = dir.filePath(name + QStringLiteral(".txt"));
            QVERIFY(writeFile(path, "\xEF\xBB\xBF" + QList<QByteArray>(15, "00000000").join('\r')));
            files << path;
        }
        const QString notPreset = dir.filePath(QStringLiteral("notes.txt"));
        QVERIFY(writeFile(notPreset, "hello"));
        SetListController& setLists = t.e.main().setLists();
        setLists.addToSetList(files + QStringList{notPreset});
        SetListWindow& w = setLists.setListWindow();
        QVERIFY(w.isVisible());
        QCOMPARE(t.e.prompts.messages.size(), 1);
        QVERIFY(t.e.prompts.messages.first().contains(QStringLiteral("notes.txt is not a preset")));
        const auto names = [&] {
            QStringList n;
            for (const SetListEntry& e : w.list().entries)
                n << e.name;
            return n;
        };
        QCOMPARE(names(), (QStringList{"Fat", "Clean", "Lead"}));
        QCOMPARE(w.lstSetList->item(2)->text(), QStringLiteral("3.  Lead"));

        w.lstSetList->setCurrentRow(2);
        w.btnUp->click();
        QCOMPARE(names(), (QStringList{"Fat", "Lead", "Clean"}));
        w.btnDown->click();
        QCOMPARE(names(), (QStringList{"Fat", "Clean", "Lead"}));
        // A drag of the first row to the end.
        QVERIFY(w.lstSetList->model()->moveRow({}, 0, {}, 3));
        QTRY_COMPARE(names(), (QStringList{"Clean", "Lead", "Fat"}));
        QCOMPARE(w.lstSetList->item(0)->text(), QStringLiteral("1.  Clean"));
        w.lstSetList->setCurrentRow(1);
        w.btnRemove->click();
        QCOMPARE(names(), (QStringList{"Clean", "Fat"}));
        QVERIFY(w.windowTitle().endsWith(QStringLiteral("*")));
        // The player follows the edits.
        QCOMPARE(setLists.player().list(), w.list());

        const QString show = dir.filePath(QStringLiteral("show"));
        t.e.prompts.fileNames.enqueue(show);
        w.btnSave->click();
        QCOMPARE(w.fileName(), show + QStringLiteral(".json"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Set List \u2014 show.json"));
        const SetListResult read = readSetListFile(w.fileName());
        QVERIFY2(read.list, qPrintable(read.refusal));
        QCOMPARE(*read.list, w.list());

        // New, then Open: the list comes back from its file, and the player has it.
        w.btnNew->click();
        QVERIFY(w.list().entries.isEmpty());
        t.e.prompts.fileNames.enqueue(show + QStringLiteral(".json"));
        w.btnOpen->click();
        QCOMPARE(names(), (QStringList{"Clean", "Fat"}));
        QCOMPARE(setLists.player().list(), w.list());
        QCOMPARE(setLists.player().shownIndex(), -1);
    }
};

QTEST_MAIN(TestLiveView)
#include "tst_live_view.moc"
