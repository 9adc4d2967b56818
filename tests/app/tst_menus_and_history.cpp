// What the menus add to the designed ones (mnemonics, keys, the debug console's item, the look's
// tick, the preset list and the recent presets) and the undo history of the parameter values.

#include "SettingsSession.h"
#include "presets/EditHistory.h"
#include "app/PrintConsole.h"
#include "presets/PresetFiles.h"
#include "widgets/ArcDial.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

QStringList itemTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    return texts;
}

// A preset file of fifteen values in the editor's format.
void writePreset(const QString& path, const PresetValues& values)
{
    QStringList lines;
    for (std::uint32_t v : values)
        lines << hexNumber(v, 8);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(presetFileBytes(lines.join(QLatin1Char('\r'))));
}

} // namespace

class TestMenusAndHistory : public QObject {
    Q_OBJECT

private slots:
    void menusHaveMnemonicsAndKeys_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("load preset") << "menuLoadPreset" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("save preset") << "menuSavePreset" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("quit") << "menuQuit" << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::newRow("undo") << "menuUndo" << QKeySequence(Qt::CTRL | Qt::Key_Z);
        QTest::newRow("redo") << "menuRedo" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    }
    void menusHaveMnemonicsAndKeys()
    {
        QFETCH(QString, item);
        QFETCH(QKeySequence, keys);
        EditorFixture e;
        QAction* a = e.main().findChild<QAction*>(item);
        QVERIFY(a);
        QCOMPARE(a->shortcut(), keys);
        // From every window of the editor, the settings window among them.
        QCOMPARE(a->shortcutContext(), Qt::ApplicationShortcut);
        QStringList titles;
        for (const QAction* m : e.main().ui().MenuBar1->actions())
            titles << m->text();
        QCOMPARE(titles,
                 QStringList({"&File", "&Connection", "&Settings", "F&irmware Upgrade", "I&nfo"}));
    }

    void theDebugConsoleHasAnItemAndQuitClosesTheEditor()
    {
        EditorFixture e;
        TformMain& m = e.main();
        m.show();
        QVERIFY(!e.windows->formPrint->isVisible());
        m.ui().menuDebugConsole->trigger();
        QVERIFY(e.windows->formPrint->isVisible());
        m.ui().menuQuit->trigger();
        QVERIFY(!m.isVisible());
    }

    void theLookInUseIsTicked()
    {
        EditorFixture e;
        TformMain& m = e.main();
        const auto ticked = [&] {
            QList<int> looks;
            for (int i = 0; i < 7; ++i) {
                if (m.looks().lookMenuItems[i]->isChecked())
                    looks << i;
            }
            return looks;
        };
        QCOMPARE(ticked(), QList<int>{0}); // no look file yet: look 0
        m.looks().lookMenuItems[4]->trigger();
        QCOMPARE(ticked(), QList<int>{4});
        m.looks().lookMenuItems[1]->trigger();
        QCOMPARE(ticked(), QList<int>{1});
        m.looks().ApplySavedLook(); // the file now says 1
        QCOMPARE(ticked(), QList<int>{1});
    }

    void theMidiChannelMenuSaysThePedalCannotBeAsked()
    {
        EditorFixture e;
        QVERIFY(e.main().ui().menuMIDIchannel->menuAction()->toolTip().contains(
            QStringLiteral("cannot be asked")));
    }

    // Each step of the history sets the controls back and sends what a turn sends.
    void undoAndRedoSendWhatATurnSends()
    {
        Session t;
        TformFXsettings& s = t.s();
        TformMain& m = t.e.main();
        t.pedal().state().valueByAddress[0x0089] = 0x400000; // the pitch at unison
        t.request(); // the pedal's values are the starting point
        t.sent();
        QVERIFY(!m.ui().menuUndo->isEnabled());

        s.dialInputLevel->turnTo(-45);               // 1023
        s.dialInputLevel->turnTo(90);                // 510, the same gesture: one step
        s.dialClipWave->turnTo(-45);                 // another dial: a step of its own
        s.cmbVariableWavePitch->setCurrentIndex(16); // +4
        t.sent();
        QVERIFY(m.ui().menuUndo->text().contains(QStringLiteral("Wave II Pitch")));

        const QList<QPair<QAction*, QStringList>> steps{
            {m.ui().menuUndo, {"01008900400000"}}, // the pitch back to unison
            {m.ui().menuUndo, {"01010500000000"}}, // wave clip back to 0
            {m.ui().menuUndo, {"01000A00000000"}}, // input level back to 0, both turns at once
            {m.ui().menuRedo, {"01000A003FC000"}}, // input level to 510
            {m.ui().menuRedo, {"010105007FE000"}},
        };
        for (const auto& [item, sent] : steps) {
            QVERIFY(item->isEnabled());
            item->trigger();
            QCOMPARE(t.sent(), sent);
        }
        QCOMPARE(s.dialInputLevel->readout(), QStringLiteral("510"));
        QCOMPARE(s.dialClipWave->angle(), -45);
        QCOMPARE(s.cmbVariableWavePitch->currentText(), QStringLiteral("0"));

        // A Request makes what the pedal reports the new starting point.
        t.request();
        QVERIFY(!m.ui().menuUndo->isEnabled() && !m.ui().menuRedo->isEnabled());
    }

    void aLoadedPresetIsOneStep()
    {
        Session t;
        TformMain& m = t.e.main();
        t.request();
        t.sent();
        PresetValues values = currentValues(t.e.parameters);
        values[11] = 0x200000; // input level 256
        values[12] = 0x400000; // wave clip 512
        const QString path = QDir(m.presets().presetFolder()).filePath(QStringLiteral("p1.txt"));
        QDir().mkpath(m.presets().presetFolder());
        writePreset(path, values);
        m.presets().loadPresetFile(path);
        QCOMPARE(t.sent(), QStringList({"01000A00200000", "01010500400000"}));
        m.ui().menuUndo->trigger();
        QCOMPARE(t.sent(), QStringList({"01000A00000000", "01010500000000"}));
        QVERIFY(m.ui().menuRedo->text().contains(QStringLiteral("p1.txt")));
    }

    void thePresetListFollowsTheFolder()
    {
        Session t;
        TformMain& m = t.e.main();
        t.request();
        QVERIFY(m.ui().menuPresets->isEnabled());
        const QString folder = m.presets().presetFolder();
        QDir().mkpath(folder);
        const auto names = [&] { return itemTexts(m.ui().menuPresets); };
        QTRY_COMPARE(names(), QStringList{"(no presets saved yet)"});

        writePreset(QDir(folder).filePath(QStringLiteral("Bass.txt")), {});
        writePreset(QDir(folder).filePath(QStringLiteral("airy.txt")), {});
        QFile(QDir(folder).filePath(QStringLiteral("notes.md"))).open(QIODevice::WriteOnly);
        QTRY_COMPARE(names(), QStringList({"airy", "Bass"}));
        QFile::remove(QDir(folder).filePath(QStringLiteral("airy.txt")));
        QTRY_COMPARE(names(), QStringList{"Bass"});

        // One click loads it, with Load Preset's checks and messages, and it becomes recent.
        t.e.prompts.messages.clear();
        m.ui().menuPresets->actions().first()->trigger();
        QCOMPARE(t.e.prompts.messages.size(), 1);
        QVERIFY(
            t.e.prompts.messages.first().startsWith(QStringLiteral("File loaded successfully")));
        QCOMPARE(itemTexts(m.ui().menuOpenRecent).first(), QStringLiteral("&1 Bass.txt"));

        // A file that is no preset is refused there as by Load Preset, and is not recent.
        QFile bad(QDir(folder).filePath(QStringLiteral("broken.txt")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a preset");
        bad.close();
        QTRY_COMPARE(names(), QStringList({"Bass", "broken"}));
        t.e.prompts.messages.clear();
        m.ui().menuPresets->actions().last()->trigger();
        QVERIFY(t.e.prompts.messages.first().startsWith(QStringLiteral("Error loading file")));
        QCOMPARE(itemTexts(m.ui().menuOpenRecent).first(), QStringLiteral("&1 Bass.txt"));
    }
};

QTEST_MAIN(TestMenusAndHistory)
#include "tst_menus_and_history.moc"
