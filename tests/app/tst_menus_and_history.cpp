// What the menus add to the designed ones (mnemonics, keys, the debug console's item, the look's
// tick, the preset list and the recent presets) and the undo history of the parameter values.

#include "SettingsSession.h"
#include "app/PrintConsole.h"
#include "presets/EditHistory.h"
#include "presets/PresetFiles.h"
#include "widgets/ArcDial.h"
#include "widgets/MenuMnemonics.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// The items' texts as read, without their mnemonic marks.
QStringList itemTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions()) {
        if (!a->isSeparator())
            texts << withoutMnemonic(a->text());
    }
    return texts;
}

// Opens the menu as far as its items go: what it fills in as it opens, and the letters.
void aboutToOpen(QMenu* menu)
{
    emit menu->aboutToShow();
}

// Every item of the menu and of its submenus has a mnemonic, none twice in one menu.
void checkMnemonics(QMenu* menu, const QString& path)
{
    aboutToOpen(menu);
    QSet<QChar> letters;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        const QString where = path + QStringLiteral(" > ") + a->text();
        const QChar letter = mnemonicOf(a->text());
        QVERIFY2(!letter.isNull(), qPrintable(where));
        QVERIFY2(!letters.contains(letter), qPrintable(where));
        letters.insert(letter);
        if (a->menu())
            checkMnemonics(a->menu(), where);
    }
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

    // How an item gets its letter: it keeps its own unless an earlier item has it; otherwise the
    // first free initial, then the first free letter or digit, then a letter added in brackets.
    void mnemonicsAreOnePerItem_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("initials") << QStringList{"Scan", "Connect", "Disconnect"}
                                  << QStringList{"&Scan", "&Connect", "&Disconnect"};
        QTest::newRow("an initial taken: the next word's")
            << QStringList{"Load Preset", "Load IR"} << QStringList{"&Load Preset", "Load &IR"};
        QTest::newRow("every initial taken: another letter")
            << QStringList{"Support", "New", "Serial Number: "}
            << QStringList{"&Support", "&New", "S&erial Number: "};
        QTest::newRow("a value after the name: the letter from the name")
            << QStringList{"Support", "Editor", "New", "Serial Number: /dev/pts/3"}
            << QStringList{"&Support", "&Editor", "&New", "Se&rial Number: /dev/pts/3"};
        QTest::newRow("kept, and taken away from a later item")
            << QStringList{"&Undo", "&Upgrade"} << QStringList{"&Undo", "U&pgrade"};
        QTest::newRow("MIDI channels: digits, then letters")
            << QStringList{"OMNI", "1", "2", "9", "10", "11", "12"}
            << QStringList{"&OMNI", "&1", "&2", "&9", "1&0", "11 (&A)", "12 (&B)"};
        QTest::newRow("the shortcut after a tab is not the label")
            << QStringList{"&Debug Console\tCtrl+Shift+P", "Dump\tCtrl+D"}
            << QStringList{"&Debug Console\tCtrl+Shift+P", "D&ump\tCtrl+D"};
        QTest::newRow("a literal ampersand")
            << QStringList{"&& more", "Bass && Drums"} << QStringList{"&& &more", "&Bass && Drums"};
    }
    void mnemonicsAreOnePerItem()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, texts);
        QMenu menu;
        for (const QString& item : items)
            menu.addAction(item);
        menu.addSeparator();
        giveMnemonics(&menu);
        QStringList given;
        for (const QAction* a : menu.actions()) {
            if (!a->isSeparator())
                given << a->text();
        }
        QCOMPARE(given, texts);
        // Without the mark (and a letter added in brackets), the text is what it was.
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(withoutMnemonic(given[i]), withoutMnemonic(items[i]));
        // Given again, nothing changes.
        giveMnemonics(&menu);
        QCOMPARE(withoutMnemonic(menu.actions().first()->text()), withoutMnemonic(items.first()));
        QCOMPARE(menu.actions().first()->text(), texts.first());
    }

    // Every menu of the main window, its submenus, the lists filled as they open, and items
    // added to a menu later (as the File menu gets more): each item has a letter of its own.
    void everyMenuItemHasAMnemonicOfItsOwn()
    {
        Session t;
        TformMain& m = t.e.main();
        const QString folder = m.presets().presetFolder();
        QDir().mkpath(folder);
        writePreset(QDir(folder).filePath(QStringLiteral("Bass.txt")),
                    currentValues(t.e.parameters));
        writePreset(QDir(folder).filePath(QStringLiteral("Solo.txt")),
                    currentValues(t.e.parameters));
        m.presets().refreshPresetList();
        m.presets().loadPresetFile(QDir(folder).filePath(QStringLiteral("Bass.txt")));
        m.presets().loadPresetFile(QDir(folder).filePath(QStringLiteral("Solo.txt")));
        QAction* later = m.ui().menuFile->addAction(QStringLiteral("Back Up Settings..."));
        m.ui().menuFile->addAction(QStringLiteral("Restore Settings..."));
        m.ui().menuFile->addAction(QStringLiteral("Load Preset from the Pedal"));

        QSet<QChar> titles;
        for (QAction* title : m.ui().MenuBar1->actions()) {
            QVERIFY2(!titles.contains(mnemonicOf(title->text())), qPrintable(title->text()));
            titles.insert(mnemonicOf(title->text()));
            checkMnemonics(title->menu(), title->text());
        }
        QVERIFY(!mnemonicOf(later->text()).isNull());
        // The designed items' letters.
        const QStringList connection = {"&Scan", "&Connect", "&Disconnect"};
        QStringList texts;
        for (QAction* a : m.ui().menuConnection->actions())
            texts << a->text();
        QCOMPARE(texts, connection);
        // The MIDI channel still goes by its number.
        t.e.midiItem(QStringLiteral("12"))->trigger();
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: MIDI channel 12 sent"));
    }

    // Alt+C opens the Connection menu, C then connects, as a player does it.
    void altCThenCConnects()
    {
        Session t(false);
        TformMain& m = t.e.main();
        m.show();
        QVERIFY(QTest::qWaitForWindowActive(&m));
        QTest::keyClick(&m, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(m.ui().menuConnection->isVisible());
        QTest::keyClick(m.ui().menuConnection, Qt::Key_C);
        QTRY_VERIFY(t.e.connection.isConnected);
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Connected"));
    }

    // Ctrl+Shift+P shows the debug console from every window of the editor.
    void theDebugConsoleKeyWorksFromEveryWindow_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* name : {"formMain", "formFXsettings", "formFirmwareUpgrade",
                                 "formNoteTrackingFilter", "formFXInfo", "formPrint"})
            QTest::newRow(name) << name;
    }
    void theDebugConsoleKeyWorksFromEveryWindow()
    {
        QFETCH(QString, window);
        EditorFixture e;
        QWidget* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == window)
                shown = w;
        }
        QVERIFY2(shown, qPrintable(window));
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        if (window != QLatin1String("formPrint"))
            QVERIFY(!e.windows->formPrint->isVisible());
        QWidget* target = shown->focusWidget() ? shown->focusWidget() : shown;
        QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(e.windows->formPrint->isVisible());
    }

    // Return on an effect of the list opens its settings, as a click does.
    void returnOnTheEffectListOpensTheEffect()
    {
        Session t(false);
        TformMain& m = t.e.main();
        m.show();
        QVERIFY(!t.s().isVisible());
        m.ui().lstEffects->setFocus();
        m.ui().lstEffects->setCurrentRow(0);
        QTest::keyClick(m.ui().lstEffects, Qt::Key_Return);
        QVERIFY(t.s().isVisible());
        QCOMPARE(t.s().windowTitle(), m.ui().lstEffects->item(0)->text());
        QCOMPARE(t.e.effects.selectedEffectName, m.ui().lstEffects->item(0)->text());
    }

    // A recent preset whose file is gone leaves Open Recent as the menu opens; one chosen from a
    // menu opened before it went says which file it was and leaves the list too.
    void openRecentDropsAFileThatIsGone()
    {
        Session t;
        TformMain& m = t.e.main();
        const QString folder = m.presets().presetFolder();
        QDir().mkpath(folder);
        const QString bass = QDir(folder).filePath(QStringLiteral("Bass.txt"));
        const QString solo = QDir(folder).filePath(QStringLiteral("Solo.txt"));
        writePreset(bass, currentValues(t.e.parameters));
        writePreset(solo, currentValues(t.e.parameters));
        m.presets().loadPresetFile(bass);
        m.presets().loadPresetFile(solo);
        aboutToOpen(m.ui().menuOpenRecent);
        QCOMPARE(itemTexts(m.ui().menuOpenRecent),
                 QStringList({"1 Solo.txt", "2 Bass.txt", "Clear Menu"}));

        // Chosen from the menu as it was: the player is told which file, and it leaves the list.
        QAction* stale = m.ui().menuOpenRecent->actions().at(1);
        QVERIFY(QFile::remove(bass));
        t.e.prompts.messages.clear();
        stale->trigger();
        QCOMPARE(t.e.prompts.messages.size(), 1);
        const QString message = t.e.prompts.messages.first();
        QVERIFY2(message.startsWith(QStringLiteral("Error loading file: ") +
                                    QDir::toNativeSeparators(bass)),
                 qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("taken off Open Recent")));
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Preset Bass.txt not loaded"));
        QCOMPARE(m.presets().recentPresets(), QStringList{solo});
        aboutToOpen(m.ui().menuOpenRecent);
        QCOMPARE(itemTexts(m.ui().menuOpenRecent), QStringList({"1 Solo.txt", "Clear Menu"}));

        // Gone before the menu opens: it is not offered.
        QVERIFY(QFile::remove(solo));
        aboutToOpen(m.ui().menuOpenRecent);
        QCOMPARE(itemTexts(m.ui().menuOpenRecent), QStringList{"(none yet)"});
    }

    // A preset file that cannot be read is named in the message.
    void aPresetThatCannotBeReadIsNamed()
    {
        Session t;
        TformMain& m = t.e.main();
        const QString missing = QDir(m.presets().presetFolder()).filePath(QStringLiteral("p9.txt"));
        t.e.prompts.messages.clear();
        m.presets().loadPresetFile(missing);
        QCOMPARE(t.e.prompts.messages.size(), 1);
        QCOMPARE(t.e.prompts.messages.first(),
                 QStringLiteral("Error loading file: %1: No such file or directory")
                     .arg(QDir::toNativeSeparators(missing)));
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Preset p9.txt not loaded"));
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
        QCOMPARE(itemTexts(m.ui().menuOpenRecent).first(), QStringLiteral("1 Bass.txt"));

        // A file that is no preset is refused there as by Load Preset, and is not recent.
        QFile bad(QDir(folder).filePath(QStringLiteral("broken.txt")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a preset");
        bad.close();
        QTRY_COMPARE(names(), QStringList({"Bass", "broken"}));
        t.e.prompts.messages.clear();
        m.ui().menuPresets->actions().last()->trigger();
        QVERIFY(t.e.prompts.messages.first().startsWith(QStringLiteral("Error loading file")));
        QCOMPARE(itemTexts(m.ui().menuOpenRecent).first(), QStringLiteral("1 Bass.txt"));
    }
};

QTEST_MAIN(TestMenusAndHistory)
#include "tst_menus_and_history.moc"
