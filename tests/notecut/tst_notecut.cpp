/*
 * Drives the note-cut window against a simulated pedal. It checks the designed layout, the message
 * Save sends for the checked notes, the two-note limit, the inert Get button, when the Settings
 * menu item is enabled, and NoteCutMessage on its own. Each test builds an EditorFixture, and
 * NoteCutSession connects it to the pedal first so that Save has somewhere to send. A save is
 * checked four ways: in the log lines, the pedal's received messages and stored state, and the
 * pauses the fixture's pacer recorded.
 */
#include "EditorFixture.h"
#include "notecut/NoteCutMessage.h"
#include "notecut/NoteTrackingFilterWindow.h"
#include "widgets/MenuMnemonics.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace gravoc;
using test::EditorFixture;

namespace {

// The only device the sessions' fixture is given; pedal() finds its simulator by this entry's
// serial number.
const FtDeviceEntry Pedal{"GVA001", "FT230X Basic UART"};

// The editor connected to the simulated pedal, the note-cut window at hand.
struct NoteCutSession {
    // The member e is built before this body runs, so the menu exists when Connect is triggered,
    // and every test using a session starts connected.
    NoteCutSession() { e.main().ui().menuConnect->trigger(); }
    TformNoteTrackingFilter& window() { return *e.windows->formNoteTrackingFilter; }
    // Indexes the window's boxes by note code: theDesignedWindow shows code 0 is A2 and code 7 is
    // E3.
    QCheckBox* box(int code) { return window().noteBoxes()[code]; }
    PedalSimulator& pedal() { return e.pedal(Pedal.serialNumber); }

    EditorFixture e{{Pedal}};
};

// Gives 8 when no box is held off, and 2 once two notes are checked and only those two stay
// enabled.
int enabledBoxes(TformNoteTrackingFilter& w)
{
    int n = 0;
    for (QCheckBox* b : w.noteBoxes())
        n += b->isEnabled() ? 1 : 0;
    return n;
}

} // namespace

class TestNoteCut : public QObject {
    Q_OBJECT

private slots:
    // While a Request waits, "Save" is disabled like the main window's commands; it returns after.
    void saveWaitsWhileAnExchangeDoes()
    {
        NoteCutSession s;
        // With no answer the Request keeps waiting for a reply, long enough for the zero timer
        // below to fire inside that wait.
        s.pedal().faults().noAnswer = true;
        bool enabledDuring = true;
        // Runs from the event processing during the click's exchange, so it samples Save
        // mid-exchange rather than after it.
        QTimer::singleShot(0, [&] { enabledDuring = s.window().btnSave->isEnabled(); });
        s.e.main().ui().btnRequest->click();
        QVERIFY(!enabledDuring);
        // Once the unanswered Request gives up, Save is enabled again.
        QVERIFY(s.window().btnSave->isEnabled());
    }

    void theDesignedWindow()
    {
        EditorFixture e;
        TformNoteTrackingFilter& w = *e.windows->formNoteTrackingFilter;
        QCOMPARE(w.windowTitle(), QStringLiteral("Note Cut"));
        QCOMPARE(w.size(), QSize(222, 115));
        QVERIFY(!w.isVisible());
        const QStringList texts{"A2", "A#2", "B2", "C3", "C#3", "D3", "D#3", "E3"};
        const QList<QRect> places{{8, 8, 49, 19},   {8, 26, 49, 19}, {8, 44, 40, 19},
                                  {8, 62, 40, 19},  {65, 8, 57, 19}, {65, 26, 48, 19},
                                  {65, 44, 57, 19}, {65, 62, 40, 19}};
        for (int i = 0; i < 8; ++i) {
            QCheckBox* b = w.noteBoxes()[i];
            QCOMPARE(b->text(), texts[i]);
            QCOMPARE(b->geometry(), places[i]);
            QVERIFY(!b->isChecked());
            QVERIFY(b->isEnabled());
        }
        QCOMPARE(w.btnSave->text(), QStringLiteral("Save"));
        QCOMPARE(w.btnSave->pos(), QPoint(16, 85));
        QCOMPARE(w.btnGet->text(), QStringLiteral("Get"));
        QCOMPARE(w.btnGet->pos(), QPoint(128, 85));
    }

    // The message for the checked notes, clicked in the given order.
    void save_data()
    {
        QTest::addColumn<QList<int>>("clicks"); // note codes, a second click unchecks
        QTest::addColumn<QString>("byte1");
        QTest::addColumn<QString>("byte2");
        // With nothing checked both bytes are FF.
        QTest::newRow("none") << QList<int>{} << "FF"
                              << "FF";
        QTest::newRow("D3 only") << QList<int>{5} << "05"
                                 << "FF";
        // The lower code comes first whatever the click order: E3 (7) then A#2 (1) gives 01 then
        // 07.
        QTest::newRow("E3 then A#2") << QList<int>{7, 1} << "01"
                                     << "07";
        QTest::newRow("A2 and E3") << QList<int>{0, 7} << "00"
                                   << "07";
        QTest::newRow("checked and taken back") << QList<int>{3, 3} << "FF"
                                                << "FF";
        // Clicking 6 again unchecks it, leaving 2 and 4 checked, so the bytes are 02 and 04.
        QTest::newRow("two, one taken back, another") << QList<int>{6, 2, 6, 4} << "02"
                                                      << "04";
    }

    void save()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, byte1);
        QFETCH(QString, byte2);
        NoteCutSession s;
        for (int code : clicks)
            QTest::mouseClick(s.box(code), Qt::LeftButton);
        // Clears what the connect and the box clicks produced, so only Save's effects are compared
        // below.
        s.e.log.clear();
        s.pedal().clearReceived();
        s.e.pacer.pauses.clear();
        QTest::mouseClick(s.window().btnSave, Qt::LeftButton);

        // Worked example: byte1 01 and byte2 07 give the text 090107, the bytes 09 01 07 the pedal
        // should receive.
        const QString text = QStringLiteral("09") + byte1 + byte2;
        QCOMPARE(s.e.log.lines(), QStringList({"byte 1: " + byte1, "byte 2: " + byte2,
                                               "Set note filters: " + text, "3"}));
        QCOMPARE(s.pedal().messages(), QList<QByteArray>{QByteArray::fromHex(text.toLatin1())});
        // The pedal stores each byte as sent, parsed from the row's hex text.
        QCOMPARE(s.pedal().state().notesToCut[0], std::uint8_t(byte1.toUInt(nullptr, 16)));
        QCOMPARE(s.pedal().state().notesToCut[1], std::uint8_t(byte2.toUInt(nullptr, 16)));
        // Save makes exactly one pause, of PauseAfterSaveMs.
        QCOMPARE(s.e.pacer.pauses, QList<int>{TformNoteTrackingFilter::PauseAfterSaveMs});
        QCOMPARE(s.window().noteByte1, byte1);
        QCOMPARE(s.window().noteByte2, byte2);
        QVERIFY(s.e.prompts.messages.isEmpty());
    }

    void twoNotesDisableTheOthers()
    {
        NoteCutSession s;
        TformNoteTrackingFilter& w = s.window();
        QTest::mouseClick(s.box(1), Qt::LeftButton);
        QCOMPARE(w.noteCutCount, 1);
        QCOMPARE(enabledBoxes(w), 8);
        QTest::mouseClick(s.box(6), Qt::LeftButton);
        QCOMPARE(w.noteCutCount, 2);
        // With two notes checked, the six unchecked boxes are disabled.
        QCOMPARE(enabledBoxes(w), 2);
        QVERIFY(s.box(1)->isEnabled() && s.box(6)->isEnabled());
        // A disabled box takes no click; a checked one can always be taken back.
        QTest::mouseClick(s.box(3), Qt::LeftButton);
        QVERIFY(!s.box(3)->isChecked());
        QTest::mouseClick(s.box(6), Qt::LeftButton);
        // Unchecking one of the two enables all eight boxes again.
        QCOMPARE(w.noteCutCount, 1);
        QCOMPARE(enabledBoxes(w), 8);
        QTest::mouseClick(s.box(1), Qt::LeftButton);
        QCOMPARE(w.noteCutCount, 0);
        QCOMPARE(enabledBoxes(w), 8);
    }

    // "Get" has no action: nothing is logged or sent.
    void getDoesNothing()
    {
        NoteCutSession s;
        s.e.log.clear();
        s.pedal().clearReceived();
        QTest::mouseClick(s.window().btnGet, Qt::LeftButton);
        QVERIFY(s.e.log.lines().isEmpty());
        QVERIFY(s.pedal().received().isEmpty());
    }

    // Settings > "Note Cut..." is there only while a pedal is connected in normal mode.
    void theMenuItem()
    {
        EditorFixture e{{Pedal}};
        TformMain& m = e.main();
        QCOMPARE(withoutMnemonic(m.ui().menuNoteCut->text()), QStringLiteral("Note Cut..."));
        QVERIFY(m.ui().menuSettings->actions().contains(m.ui().menuNoteCut));
        // Before Connect is triggered the item is disabled.
        QVERIFY(!m.ui().menuNoteCut->isEnabled());
        m.ui().menuConnect->trigger();
        QVERIFY(m.ui().menuNoteCut->isEnabled());
        m.ui().menuNoteCut->trigger();
        QVERIFY(e.windows->formNoteTrackingFilter->isVisible());
        m.ui().menuDisconnect->trigger();
        QVERIFY(!m.ui().menuNoteCut->isEnabled());

        // In upgrade mode the pedal's bootloader answers, not its note-cut setting.
        m.ui().menuFirmwareUpgradeMode->trigger();
        m.ui().menuConnect->trigger();
        // Disconnect being enabled shows the connection was made, so the disabled item is due to
        // upgrade mode alone.
        QVERIFY(m.ui().menuDisconnect->isEnabled());
        QVERIFY(!m.ui().menuNoteCut->isEnabled());
    }

    void messageBuilding_data()
    {
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<int>{} << "09FFFF";
        QTest::newRow("C#3") << QList<int>{4} << "0904FF";
        QTest::newRow("A2, E3") << QList<int>{0, 7} << "090007";
        // The window never lets a third note be checked; the message keeps the first two.
        QTest::newRow("three") << QList<int>{1, 2, 3} << "090102";
    }

    void messageBuilding()
    {
        QFETCH(QList<int>, checked);
        QFETCH(QString, text);
        // Value-initialized, so every note starts unchecked; the loop sets a flag for each note
        // code in the row.
        std::array<bool, NoteCutMessage::NoteCount> boxes{};
        for (int code : checked)
            boxes[code] = true;
        QCOMPARE(NoteCutMessage::fromChecked(boxes).text(), text);
    }
};

QTEST_MAIN(TestNoteCut)
#include "tst_notecut.moc"
