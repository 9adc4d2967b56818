/*
 * Tests the debug console window against its log. Lines added with PrintToConsole or AppendDirect
 * are kept in the log exactly, empty ones included. A hidden console copies them into its memo
 * only when it is shown, and from then on follows the log live. Auto-scroll moves the view to the
 * bottom only on PrintToConsole, and only while its check box is ticked; Clear empties the log,
 * and the log drops its oldest lines past a cap. Saving is driven through a RecordingPrompts
 * member: a file name queued in it answers the next save dialog, and the dialogs and messages it
 * records are checked afterwards.
 */
#include "EditorFixture.h"
#include "RecordingPrompts.h"
#include "app/PrintConsole.h"
#include "base/DebugLog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

using namespace gravoc;

namespace {

// What the console shows: a hidden one fills its memo from the log as it is shown.
QStringList memoLines(TformPrint& console)
{
    console.show();
    const QString text = console.Memo1->toPlainText();
    // Splitting on newlines gives one entry per memo line, so an empty logged line comes back as
    // an empty string rather than being lost.
    return text.split(QLatin1Char('\n'));
}

} // namespace

// Each private slot is run by QtTest as a separate test, with init called before every one of
// them.
class TestConsole : public QObject {
    Q_OBJECT

    test::RecordingPrompts m_prompts;

private slots:
    // m_prompts is a member shared by all the tests, so queued file names or recorded messages
    // left by one test would otherwise reach the next. Recorded file dialogs are not cleared here;
    // the test that counts them clears them itself.
    void init()
    {
        m_prompts.messages.clear();
        m_prompts.fileNames.clear();
    }

    void linesAreKeptExactlyWhileHidden()
    {
        DebugLog log;
        TformPrint console(log, m_prompts);
        QVERIFY(!console.isVisible());
        log.PrintToConsole(QStringLiteral("FT device count: 1"));
        // An empty string is stored as an empty line, as the expected list below shows.
        log.PrintToConsole(QString());
        log.AppendDirect(QStringLiteral("baud rate = 115200"));
        const QStringList expected{"FT device count: 1", "", "baud rate = 115200"};
        // Both kinds of append reach the log in call order before the console has ever been shown.
        QCOMPARE(log.lines(), expected);
        console.show();
        // The exposure wait makes the window really mapped before its memo and title are checked.
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        QCOMPARE(memoLines(console), expected);
        QVERIFY(console.Memo1->isReadOnly());
        QCOMPARE(console.windowTitle(), QStringLiteral("Debug Console"));
    }

    void consoleCreatedLaterShowsEarlierLines()
    {
        DebugLog log;
        // The lines are logged before any console exists, so the memo must be filled from the log
        // itself and not from live updates.
        log.PrintToConsole(QString());
        log.PrintToConsole(QStringLiteral("second"));
        TformPrint console(log, m_prompts);
        QCOMPARE(memoLines(console), QStringList({"", "second"}));
    }

    void autoScrollFollowsOnlyPrintToConsoleWhileChecked()
    {
        DebugLog log;
        TformPrint console(log, m_prompts);
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        QScrollBar* bar = console.Memo1->verticalScrollBar();
        QVERIFY(console.ConsoleAutoScroll);
        QVERIFY(console.CheckBox1->isChecked());

        // 200 lines are enough to overflow the memo, which gives the scroll bar a nonzero maximum
        // to test against.
        for (int i = 0; i < 200; ++i)
            log.PrintToConsole(QString::number(i));
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        // "UP" goes to the first line; the flag stays, so the next logged line scrolls back.
        console.btnScrollTop->click();
        QCOMPARE(bar->value(), 0);
        QVERIFY(console.ConsoleAutoScroll);
        log.AppendDirect(QStringLiteral("direct"));
        QCOMPARE(bar->value(), 0); // the direct append has no scroll step
        log.PrintToConsole(QStringLiteral("next"));
        QCOMPARE(bar->value(), bar->maximum());

        // With "scrollDOWN" cleared the view stays where the user left it.
        console.CheckBox1->click();
        QVERIFY(!console.ConsoleAutoScroll);
        // The view is parked at 10, so any automatic scrolling by the next 50 lines would show as
        // a changed value.
        bar->setValue(10);
        for (int i = 0; i < 50; ++i)
            log.PrintToConsole(QStringLiteral("more"));
        QCOMPARE(bar->value(), 10);
        // 200 + "direct" + "next" + 50 = 252: the lines are counted whatever the scrolling did.
        QCOMPARE(log.lineCount(), 252);
    }

    // A hidden console lays out nothing (an upgrade logs thousands of frames); shown, it holds
    // every line of the log and follows it live.
    void hiddenConsoleFillsItsMemoWhenShown()
    {
        DebugLog log;
        TformPrint console(log, m_prompts);
        for (int i = 0; i < 100; ++i)
            log.PrintToConsole(QStringLiteral("frame %1").arg(i));
        // An empty QTextDocument still has one block, so 1 here means that none of the 100 lines
        // were laid out while the console was hidden.
        QCOMPARE(console.Memo1->document()->blockCount(), 1);
        const QStringList shown = memoLines(console);
        QCOMPARE(shown.size(), 100);
        QCOMPARE(shown.last(), QStringLiteral("frame 99"));
        log.PrintToConsole(QStringLiteral("live"));
        // Once shown, a new line reaches the memo at once, without another show.
        QCOMPARE(console.Memo1->document()->lastBlock().text(), QStringLiteral("live"));
        console.hide();
        log.PrintToConsole(QStringLiteral("while hidden"));
        // 100 frames + "live" + "while hidden" = 102: the line logged after hiding is picked up
        // when memoLines shows the console again.
        QCOMPARE(memoLines(console).size(), 102);
    }

    void clearEmptiesTheLogAndTheNextLineIsLineOne()
    {
        DebugLog log;
        TformPrint console(log, m_prompts);
        log.PrintToConsole(QStringLiteral("a"));
        log.PrintToConsole(QStringLiteral("b"));
        console.show();
        console.btnClear->click();
        QVERIFY(log.lines().isEmpty());
        // After Clear, the document is back to its single empty block.
        QCOMPARE(console.Memo1->document()->blockCount(), 1);
        QVERIFY(console.Memo1->toPlainText().isEmpty());
        log.PrintToConsole(QString());
        log.PrintToConsole(QStringLiteral("c"));
        // The leading empty line is kept as line one, not merged into the cleared text.
        QCOMPARE(memoLines(console), QStringList({"", "c"}));
    }

    void logDropsItsOldestLinesAtTheCap()
    {
        // With a cap of 5, appending "0" to "7" drops the three oldest lines, leaving "3" to "7"
        // both in the log and in the memo.
        DebugLog log(5);
        TformPrint console(log, m_prompts);
        for (int i = 0; i < 8; ++i)
            log.AppendDirect(QString::number(i));
        const QStringList expected{"3", "4", "5", "6", "7"};
        QCOMPARE(log.lines(), expected);
        QCOMPARE(memoLines(console), expected);
    }

    void saveLogButtonSitsInTheRowBesideTheDesignedOnes()
    {
        DebugLog log;
        TformPrint console(log, m_prompts);
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        // The label ends in a single ellipsis character, not three dots.
        QCOMPARE(console.btnSaveLog->text(), QStringLiteral("Save Log\u2026"));
        QVERIFY(console.btnSaveLog->isVisible());
        // The designed buttons keep their places; the new one overlaps none of them and stays
        // inside the window.
        QCOMPARE(console.btnClear->geometry(), QRect(8, 6, 80, 25));
        QCOMPARE(console.btnScrollTop->geometry(), QRect(96, 6, 80, 23));
        QCOMPARE(console.CheckBox1->geometry().topLeft(), QPoint(184, 6));
        const QRect save = console.btnSaveLog->geometry();
        // The memo is part of the list, so the button must also sit above it and not reach into
        // the text area.
        for (const QWidget* other :
             {static_cast<QWidget*>(console.btnClear), static_cast<QWidget*>(console.btnScrollTop),
              static_cast<QWidget*>(console.CheckBox1), static_cast<QWidget*>(console.Memo1)})
            QVERIFY2(!save.intersects(other->geometry()), qPrintable(other->objectName()));
        QVERIFY(save.right() < console.width());
        // The button must be at least as wide as its size hint, so its label is not clipped.
        QVERIFY(save.width() >= console.btnSaveLog->sizeHint().width());
    }

    // The memo follows the window as it is made larger or smaller, keeping its designed margins;
    // the designed controls stay where they are and Save Log keeps to the end of their row.
    void memoFollowsTheWindowsSize_data()
    {
        // Expected memo geometry for each window size. At 401×652 the memo spans x 8 to 393 (= 401
        // − 8) and y 39 to 641 (= 652 − 11), so its width is W − 15 and its height is H − 50.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("memo");
        QTest::newRow("as designed") << QSize(401, 652) << QRect(8, 39, 386, 603);
        QTest::newRow("larger") << QSize(900, 1000) << QRect(8, 39, 885, 951);
        QTest::newRow("taller only") << QSize(401, 800) << QRect(8, 39, 386, 751);
        QTest::newRow("smaller") << QSize(401, 300) << QRect(8, 39, 386, 251);
        // The same size as the first row, but the test first widens the window, so the memo must
        // shrink back rather than keep the larger width.
        QTest::newRow("wider, then back") << QSize(401, 652) << QRect(8, 39, 386, 603);
    }
    void memoFollowsTheWindowsSize()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, memo);
        DebugLog log;
        TformPrint console(log, m_prompts);
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        if (QByteArray(QTest::currentDataTag()) == "wider, then back") {
            console.resize(1200, 700);
            // At 1200 wide the memo is 1200 − 15 = 1185: an 8-pixel left margin plus a right edge
            // at width − 8.
            QCOMPARE(console.Memo1->width(), 1200 - 15);
        }
        console.resize(size);
        // QTRY_COMPARE polls until the platform has applied the resize, since a top-level resize
        // may not take effect synchronously.
        QTRY_COMPARE(console.size(), size);
        QCOMPARE(console.Memo1->geometry(), memo);
        QCOMPARE(console.btnClear->geometry(), QRect(8, 6, 80, 25));
        QCOMPARE(console.btnScrollTop->geometry(), QRect(96, 6, 80, 23));
        QCOMPARE(console.CheckBox1->geometry().topLeft(), QPoint(184, 6));
        const QRect save = console.btnSaveLog->geometry();
        // Save Log is pushed to the end of the row, so its right edge lines up with the memo's
        // right edge at every size.
        QCOMPARE(save.right(), memo.right());
        QCOMPARE(save.top(), 6);
        QVERIFY(!save.intersects(console.CheckBox1->geometry()));
    }

    // Made as small as it goes, the row of buttons is still whole and the memo still shows lines.
    void smallestWindowKeepsTheRowWhole()
    {
        DebugLog log;
        TformPrint console(log, m_prompts);
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        // 50×50 is below the window's minimum, so the size is clamped to minimumSize, which must
        // still fit the whole button row.
        console.resize(50, 50);
        QTRY_COMPARE(console.size(), console.minimumSize());
        const QRect save = console.btnSaveLog->geometry();
        QVERIFY(!save.intersects(console.CheckBox1->geometry()));
        QVERIFY(save.right() < console.width());
        QCOMPARE(console.Memo1->geometry().topLeft(), QPoint(8, 39));
        QCOMPARE(console.Memo1->geometry().right(), console.width() - 8);
        // Even at the minimum size, the memo keeps its 8-pixel side margins, its 11-pixel bottom
        // margin and a height of at least 80.
        QCOMPARE(console.Memo1->geometry().bottom(), console.height() - 11);
        QVERIFY(console.Memo1->height() >= 80);
    }

    void saveLogWritesTheWholeLog_data()
    {
        // An empty target means no file name is queued, so the save dialog returns nothing, as
        // when the user cancels.
        QTest::addColumn<QString>("target");    // relative to a temporary folder; empty: cancelled
        QTest::addColumn<QByteArray>("before"); // what the target held before, if anything
        QTest::addColumn<bool>("saved");
        const QByteArray old("an older and longer log file\nwith a second line\n"
                             "and a third line that must not survive\n");
        QTest::newRow("new file") << "gravoc.log" << QByteArray() << true;
        QTest::newRow("replaces an older file") << "gravoc.log" << old << true;
        QTest::newRow("cancelled") << QString() << QByteArray() << false;
        // The "missing" folder is never created, so the write must fail and be reported.
        QTest::newRow("folder missing") << "missing/gravoc.log" << QByteArray() << false;
    }

    void saveLogWritesTheWholeLog()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, before);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = target.isEmpty() ? QString() : QDir(dir.path()).filePath(target);
        // Only the "replaces" row pre-fills the target; its old content is longer than the new
        // log, so leftover bytes would show up.
        if (!before.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        // With a cap of 4, the first of the five lines logged below falls out, so the saved file
        // must start at "FT device count: 1".
        DebugLog log(4);
        TformPrint console(log, m_prompts);
        log.PrintToConsole(QStringLiteral("dropped at the cap"));
        log.PrintToConsole(QStringLiteral("FT device count: 1"));
        log.AppendDirect(QString());
        log.PrintToConsole(QStringLiteral("Ger\u00e4t: 5A 01"));
        log.AppendDirect(QStringLiteral("  last line  "));
        if (!path.isEmpty())
            m_prompts.fileNames.enqueue(path);

        console.btnSaveLog->click();

        // The queued name was taken by the dialog; an empty queue also shows that the save asked
        // exactly once when a name was given.
        QVERIFY(m_prompts.fileNames.isEmpty());
        // Nothing is left beside the target: no temporary file of the save.
        QStringList expectedEntries;
        // The target exists only after a successful save or when it was pre-filled. A failed save
        // to a missing folder must leave no file, and the listing also catches any stray temporary
        // file.
        if (saved || !before.isEmpty())
            expectedEntries << target;
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), expectedEntries);
        if (saved) {
            QVERIFY2(m_prompts.messages.isEmpty(), qPrintable(m_prompts.messages.join('|')));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Each line, including the empty one and the one with spaces at both ends, is written
            // unchanged with a trailing newline; the non-ASCII letter appears as its UTF-8 bytes.
            QCOMPARE(file.readAll(),
                     QByteArray("FT device count: 1\n\nGer\xc3\xa4t: 5A 01\n  last line  \n"));
        } else if (path.isEmpty()) {
            QVERIFY(m_prompts.messages.isEmpty());
        } else {
            // A failed save reports exactly one message, which names the path before the error
            // text.
            QCOMPARE(m_prompts.messages.size(), 1);
            QVERIFY2(m_prompts.messages.first().startsWith(
                         QStringLiteral("Could not save the log to %1: ").arg(path)),
                     qPrintable(m_prompts.messages.first()));
        }
        // Saving changes neither the log nor the console.
        QCOMPARE(log.lineCount(), 4);
        // memoLines shows the console, so this also checks that the memo holds the 4 capped lines
        // after the save.
        QCOMPARE(memoLines(console).size(), 4);
    }

    // "Save Log…" opens in the documents folder, or where the last log of this run was saved
    // while that folder is there.
    void saveLogOpensInTheDocumentsOrTheLastFolder_data()
    {
        // "-" means an earlier click with no file name queued, so that dialog is cancelled.
        QTest::addColumn<QString>("earlier"); // an earlier save in this run; empty: none
        QTest::addColumn<bool>("removed");    // that save's folder removed since
        QTest::addColumn<QString>("opensIn"); // relative to the temporary folder
        QTest::newRow("first save") << QString() << false << "documents";
        QTest::newRow("after a save elsewhere") << "elsewhere/a.log" << false << "elsewhere";
        QTest::newRow("after a save to the documents folder")
            << "documents/a.log" << false << "documents";
        // The failed save went to a folder that does not exist, so the next dialog falls back to
        // the documents folder.
        QTest::newRow("after a save that failed") << "missing/a.log" << false << "documents";
        QTest::newRow("after a cancelled save") << "-" << false << "documents";
        QTest::newRow("after a save to a folder removed since")
            << "elsewhere/a.log" << true << "documents";
    }
    void saveLogOpensInTheDocumentsOrTheLastFolder()
    {
        QFETCH(QString, earlier);
        QFETCH(bool, removed);
        QFETCH(QString, opensIn);
        QTemporaryDir dir;
        // Both folders must exist so that "elsewhere" counts as a valid remembered folder and
        // "documents" as the fallback.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("documents")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
        DebugLog log;
        log.PrintToConsole(QStringLiteral("a line"));
        // init does not clear recorded dialogs, so they are cleared here before counting.
        m_prompts.fileDialogs.clear();
        // The third constructor argument is the documents folder the dialog starts in when no
        // earlier save applies.
        TformPrint console(log, m_prompts, dir.filePath(QStringLiteral("documents")));
        if (!earlier.isEmpty()) {
            if (earlier != QLatin1String("-"))
                m_prompts.fileNames.enqueue(dir.filePath(earlier));
            console.btnSaveLog->click();
        }
        if (removed)
            QVERIFY(QDir(dir.filePath(QStringLiteral("elsewhere"))).removeRecursively());

        console.btnSaveLog->click();

        // Every click opens a dialog, including a cancelled one or one that fails to save, so any
        // earlier save adds one more dialog.
        QCOMPARE(m_prompts.fileDialogs.size(), earlier.isEmpty() ? 1 : 2);
        const test::RecordingPrompts::FileDialog& dialog = m_prompts.fileDialogs.last();
        QCOMPARE(dialog.caption, QStringLiteral("Save Log"));
        // Comparing through QDir avoids differences in how the two paths are spelled.
        QCOMPARE(QDir(dialog.directory), QDir(dir.filePath(opensIn)));
    }

    // The editor's console opens its dialog in the editor's documents folder.
    void editorsConsoleUsesTheEditorsDocumentsFolder()
    {
        test::EditorFixture e;
        e.windows->formPrint->btnSaveLog->click();
        QCOMPARE(e.prompts.fileDialogs.size(), 1);
        // The console built by the editor gets the fixture's documents folder as its starting
        // directory.
        QCOMPARE(e.prompts.fileDialogs.first().directory, e.documents.path());
    }
};

// QTEST_MAIN creates a full application object, which the widgets in these tests need.
QTEST_MAIN(TestConsole)
#include "tst_console.moc"
