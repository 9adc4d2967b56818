// File > "Preset Library…" over the simulated pedal: audition on choosing (a click, the arrow keys,
// Return) through the one rule for what a message may set, with no box; the search; favourites,
// tags and notes kept in the index; the buttons.

#include "SettingsSession.h"
#include "library/PresetLibraryWindow.h"
#include "parameters/ParameterMessages.h"
#include "presets/PresetFiles.h"
#include "setlist/SetListController.h"
#include "setlist/SetListWindow.h"
#include "widgets/StatusLine.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace gravoc;
using test::Session;

namespace {

QByteArray presetBytes(const PresetValues& values)
{
    QList<QByteArray> lines;
    for (std::uint32_t v : values)
        lines << hexNumber(v, 8).toLatin1();
    return "\xEF\xBB\xBF" + lines.join('\r');
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The editor connected, the effect open and the pedal read, with two presets in its folder:
// "A Plain", the values the pedal holds, and "B Fat", which changes two live values, a locked
// dial and one of the pedal's own settings.
struct LibrarySession {
    LibrarySession()
    {
        s.request();
        s.pedal().clearReceived();
        const PresetValues held = currentValues(s.e.parameters);
        fat = held;
        fat[0] = 0x00400000;                         // Dry: locked
        fat[5] = held[5] == 20 ? 12 : 20;            // Low Pass: the pedal's own
        fat[11] = 0x007FE000;                        // Input Level
        fat[14] = std::uint32_t(WavePitchTable[19]); // Wave II Pitch
        QDir().mkpath(folder());
        write(QStringLiteral("A Plain.txt"), presetBytes(held));
        write(QStringLiteral("B Fat.txt"), presetBytes(fat));
        s.e.main().ui().menuPresetLibrary->trigger();
    }
    QString folder() { return EditorFolders(s.e.documents.path()).preset(); }
    QString path(const QString& name) { return QDir(folder()).filePath(name); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    PresetLibraryWindow& w() { return s.e.main().presetLibrary(); }
    QTreeWidgetItem* row(const QString& name)
    {
        const QList<QTreeWidgetItem*> found = w().lstPresets->findItems(
            name, Qt::MatchExactly | Qt::MatchRecursive, PresetLibraryWindow::NameColumn);
        return found.value(0);
    }
    void click(const QString& name)
    {
        QTreeWidget* list = w().lstPresets;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(row(name)).center());
    }
    QString live(int index)
    {
        return liveParameterMessage(s.e.parameters.address(index), fat[index]);
    }

    Session s;
    PresetValues fat{};
};

} // namespace

class TestPresetLibraryWindow : public QObject {
    Q_OBJECT

private slots:
    void fileMenuOpensTheLibrary()
    {
        LibrarySession l;
        QAction* item = l.s.e.main().ui().menuPresetLibrary;
        QCOMPARE(item->text(), QStringLiteral("Preset &Library\u2026"));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QVERIFY(l.w().isVisible());
        QCOMPARE(l.w().windowTitle(), QStringLiteral("Preset Library"));
        QCOMPARE(l.w().listedPaths(), (QStringList{l.path(QStringLiteral("A Plain.txt")),
                                                   l.path(QStringLiteral("B Fat.txt"))}));
        QCOMPARE(l.row(QStringLiteral("B Fat"))->text(PresetLibraryWindow::EffectColumn),
                 QString::fromUtf8(UnknownEffectText));
        // Opening it sends nothing.
        QVERIFY(l.s.sent().isEmpty());
    }

    // Choosing sends at once, through the rule for what a message may set: the two live values
    // go out, the locked dial and the pedal's own setting do not, and the window and the status
    // line name them, with no box.
    void choosingAuditions_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a click") << "click";
        QTest::newRow("the arrow keys") << "down";
        QTest::newRow("Return") << "return";
    }
    void choosingAuditions()
    {
        QFETCH(QString, how);
        LibrarySession l;
        QStringList expected{l.live(11), l.live(14)};
        if (how == QLatin1String("click")) {
            l.click(QStringLiteral("B Fat"));
        } else if (how == QLatin1String("down")) {
            l.click(QStringLiteral("A Plain")); // the pedal's own values: nothing to send
            QVERIFY(l.s.sent().isEmpty());
            QTest::keyClick(l.w().lstPresets, Qt::Key_Down);
        } else {
            l.click(QStringLiteral("B Fat"));
            QCOMPARE(l.s.sent(), expected);
            // A turn since: Return chooses the preset again and sends what the turn changed.
            QVERIFY(l.s.s().enterDialValue(l.s.s().dialInputLevel, QStringLiteral("100")));
            l.s.sent();
            QTest::keyClick(l.w().lstPresets, Qt::Key_Return);
            expected = QStringList{l.live(11)};
        }
        QCOMPARE(l.s.sent(), expected);
        QVERIFY2(l.s.e.prompts.messages.isEmpty(), qPrintable(l.s.e.prompts.messages.join('\n')));
        QCOMPARE(l.w().chosenPath(), l.path(QStringLiteral("B Fat.txt")));
        QCOMPARE(l.s.e.parameters.value(11), l.fat[11]);
        QVERIFY(l.s.e.parameters.value(0) != l.fat[0]);
        QVERIFY(l.s.e.parameters.value(5) != l.fat[5]);
        const QString news = l.w().lblNews->text();
        QVERIFY2(news.startsWith(QStringLiteral("B Fat: ")) &&
                     news.contains(QStringLiteral("2 not taken")),
                 qPrintable(news));
        QVERIFY2(l.s.e.main().statusLine().text().contains(QStringLiteral("not taken")),
                 qPrintable(l.s.e.main().statusLine().text()));
        // Beside it, what the pedal still holds otherwise, and why.
        const QString beside = l.w().lblDifferences->text();
        QVERIFY2(beside.contains(QStringLiteral("Dry ")) &&
                     beside.contains(QStringLiteral(" \u2192 512 (locked)")),
                 qPrintable(beside));
        QVERIFY2(beside.contains(QStringLiteral("Low Pass")) &&
                     beside.contains(QStringLiteral("(set on the pedal)")),
                 qPrintable(beside));
        QVERIFY2(!beside.contains(QStringLiteral("Input Level")), qPrintable(beside));
        // The debug console names them as Load Preset does.
        QVERIFY(
            l.s.e.log.lines().contains(QStringLiteral("Preset values not taken, the dials being "
                                                      "locked (Settings > Enable All "
                                                      "Parameters): Dry")));
    }

    void aFileThatIsNoPresetSendsNothing()
    {
        LibrarySession l;
        l.write(QStringLiteral("C Broken.txt"), "hello");
        l.w().refresh();
        l.click(QStringLiteral("C Broken"));
        QVERIFY(l.s.sent().isEmpty());
        QVERIFY(l.s.e.prompts.messages.isEmpty());
        QVERIFY2(l.w().lblNews->text().startsWith(QStringLiteral("C Broken is not a preset: ")),
                 qPrintable(l.w().lblNews->text()));
    }

    void searchFiltersAsYouType()
    {
        LibrarySession l;
        l.click(QStringLiteral("A Plain"));
        l.w().edtNotes->setPlainText(QStringLiteral("for the chorus"));
        QTRY_VERIFY(fileBytes(l.w().library().indexPath()).contains("for the chorus"));
        QTest::keyClicks(l.w().edtSearch, QStringLiteral("fa"));
        QCOMPARE(l.w().listedPaths(), QStringList{l.path(QStringLiteral("B Fat.txt"))});
        l.w().edtSearch->clear();
        QTest::keyClicks(l.w().edtSearch, QStringLiteral("CHORUS"));
        QCOMPARE(l.w().listedPaths(), QStringList{l.path(QStringLiteral("A Plain.txt"))});
        QTest::keyClicks(l.w().edtSearch, QStringLiteral("x"));
        QVERIFY(l.w().listedPaths().isEmpty());
        // Searching sends nothing.
        QVERIFY(l.s.sent().isEmpty());
    }

    // Notes are kept as they are typed, once typing pauses, and the box is left as it is: a
    // trailing space the index does not keep stays where the player is typing.
    void notesAreKeptWhileTyping()
    {
        LibrarySession l;
        l.click(QStringLiteral("A Plain"));
        l.w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&l.w()));
        l.w().edtNotes->setFocus();
        QTest::keyClicks(l.w().edtNotes, QStringLiteral("verse "));
        QTRY_VERIFY(fileBytes(l.w().library().indexPath()).contains("\"verse\""));
        QTest::qWait(100); // the folder's watcher reads the library again
        QCOMPARE(l.w().edtNotes->toPlainText(), QStringLiteral("verse "));
        QTest::keyClicks(l.w().edtNotes, QStringLiteral("two"));
        QTRY_VERIFY(fileBytes(l.w().library().indexPath()).contains("\"verse two\""));
        QCOMPARE(l.w().edtNotes->toPlainText(), QStringLiteral("verse two"));
    }

    void favouritesAndTagsGoToTheIndex()
    {
        LibrarySession l;
        l.click(QStringLiteral("B Fat"));
        l.w().edtTags->setText(QStringLiteral("bass, live"));
        emit l.w().edtTags->editingFinished();
        l.w().chkFavourite->setChecked(true);
        const QByteArray index = fileBytes(l.w().library().indexPath());
        QVERIFY2(index.contains("\"bass\"") && index.contains("\"favourite\": true"),
                 index.constData());
        // The favourite comes first, with its mark and tags.
        QCOMPARE(l.w().listedPaths().first(), l.path(QStringLiteral("B Fat.txt")));
        QCOMPARE(l.row(QStringLiteral("B Fat"))->text(PresetLibraryWindow::TagsColumn),
                 QStringLiteral("bass, live"));
        QCOMPARE(l.row(QStringLiteral("B Fat"))->text(PresetLibraryWindow::FavouriteColumn),
                 QStringLiteral("\u2605"));
        // The preset file itself is untouched.
        QCOMPARE(fileBytes(l.path(QStringLiteral("B Fat.txt"))), presetBytes(l.fat));
    }

    // Save Preset keeps the effect beside the file; the library shows it, and gravoc lists it.
    void savePresetKeepsTheEffect()
    {
        LibrarySession l;
        l.s.e.prompts.fileNames.enqueue(l.path(QStringLiteral("Saved.txt")));
        l.s.e.main().ui().menuSavePreset->trigger();
        QCOMPARE(l.s.e.prompts.messages.size(), 1); // the designed box stays
        l.w().refresh();
        QCOMPARE(l.row(QStringLiteral("Saved"))->text(PresetLibraryWindow::EffectColumn),
                 l.s.e.effects.selectedEffectName);
        QVERIFY(!l.s.e.effects.selectedEffectName.isEmpty());
    }

    void addToSetListNamesTheSelectedPresets()
    {
        LibrarySession l;
        QSignalSpy spy(&l.w(), &PresetLibraryWindow::addToSetListRequested);
        l.w().lstPresets->selectAll();
        l.w().btnAddToSetList->click();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toStringList(),
                 (QStringList{l.path(QStringLiteral("A Plain.txt")),
                              l.path(QStringLiteral("B Fat.txt"))}));
        // The main window hands them to the set list, whose window shows them.
        SetListWindow& list = l.s.e.main().setLists().setListWindow();
        QVERIFY(list.isVisible());
        QCOMPARE(list.lstSetList->count(), 2);
    }

    // Rename, Duplicate, Delete and Find Duplicates change files, never the pedal.
    void fileButtonsSendNothing()
    {
        LibrarySession l;
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toUtf8()); // the desktop's trash of this test
        l.click(QStringLiteral("B Fat"));
        l.s.sent();
        l.w().btnDuplicate->click();
        QCOMPARE(l.w().chosenPath(), l.path(QStringLiteral("B Fat copy.txt")));
        QCOMPARE(fileBytes(l.w().chosenPath()), presetBytes(l.fat));
        l.w().btnFindDuplicates->click();
        QCOMPARE(l.w().listedPaths(), (QStringList{l.path(QStringLiteral("B Fat.txt")),
                                                   l.path(QStringLiteral("B Fat copy.txt"))}));
        QCOMPARE(l.w().lstPresets->topLevelItem(0)->text(PresetLibraryWindow::FavouriteColumn),
                 QStringLiteral("2 presets hold the same values"));
        QVERIFY2(l.w().lblNews->text().startsWith(QStringLiteral("2 presets hold the same values")),
                 qPrintable(l.w().lblNews->text()));
        l.w().btnFindDuplicates->click();
        QCOMPARE(l.w().listedPaths().size(), 3);
        QVERIFY(l.w().renameChosen(QStringLiteral("Fat Twin")));
        QCOMPARE(l.w().chosenPath(), l.path(QStringLiteral("Fat Twin.txt")));
        l.w().btnDelete->click();
        QVERIFY(!QFile::exists(l.path(QStringLiteral("Fat Twin.txt"))));
        QCOMPARE(l.w().lblNews->text(), QStringLiteral("Fat Twin moved to the trash"));
        QCOMPARE(l.w().listedPaths().size(), 2);
        QVERIFY(l.s.sent().isEmpty());
        QVERIFY(l.s.e.prompts.messages.isEmpty());
        qunsetenv("XDG_DATA_HOME");
    }

    void importFolderAddsItsPresets()
    {
        LibrarySession l;
        QTemporaryDir other;
        QFile f(other.filePath(QStringLiteral("Old.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(presetBytes(l.fat));
        f.close();
        l.w().chooseFolder = [&](QWidget*) { return other.path(); };
        l.w().btnImportFolder->click();
        QVERIFY(l.w().listedPaths().contains(other.filePath(QStringLiteral("Old.txt"))));
        QVERIFY(fileBytes(l.w().library().indexPath()).contains(other.path().toUtf8()));
    }
};

QTEST_MAIN(TestPresetLibraryWindow)
#include "tst_preset_library_window.moc"
