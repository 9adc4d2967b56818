// The looks: the eight style sheets, the Look menu and the look file.

#include "EditorFixture.h"
#include "PitchPopup.h"
#include "preferences/Looks.h"
#include "presets/PresetFiles.h"
#include "widgets/MenuMnemonics.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace gravoc;
using test::EditorFixture;

namespace {

// Gathers the text of every message Qt logs while recordWarnings is installed; it is global, so
// everySheetParses clears it before each row.
QStringList g_warnings;

// Keeps each message whatever its type, so a parse complaint is caught whether Qt logs it as a
// warning or as a debug line.
void recordWarnings(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_warnings << text;
}

// Gives an empty string for a look number that has no sheet, such as 8, so it can be compared
// directly with qApp->styleSheet().
QString sheet(int look)
{
    return lookStyleSheet(lookResourceName(look)).value_or(QString());
}

// The look file the editor reads and writes: style.txt in the maker folder under the fixture's
// documents folder.
QString lookFile(EditorFixture& e)
{
    return QDir(EditorFolders(e.documents.path()).maker()).filePath(QStringLiteral("style.txt"));
}

void writeLookFile(EditorFixture& e, const QByteArray& content)
{
    // The bytes are written exactly as given, with no line break added, so rows can hold a
    // byte-order mark, a lone CR or nothing at all.
    QFile f(lookFile(e));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readLookFile(EditorFixture& e)
{
    QFile f(lookFile(e));
    // A file that cannot be opened reads as "(none)", so a missing file never compares equal to an
    // expected empty one and shows up plainly in a failure message.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// Styles every control of every window: the sheet is parsed as the widgets are polished.
void polishEverything(EditorFixture& e)
{
    // The main window must be shown before an effect can be clicked.
    e.main().show();
    // Clicking the first effect opens the settings window, so its controls are among the top-level
    // widgets polished below.
    e.main().algorithms().effetto_cliccato(e.main().ui().lstEffects->item(0)); // the settings window
    // ensurePolished applies the application's sheet to each widget, which is when Qt parses it
    // and logs any complaint.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        top->ensurePolished();
        for (QWidget* w : top->findChildren<QWidget*>())
            w->ensurePolished();
    }
    // The settings menu is a top-level of its own and takes the sheet when it is shown, so it pops
    // up once and hides again.
    e.main().ui().menuSettings->popup(QPoint(0, 0));
    e.main().ui().menuSettings->hide();
}

} // namespace

class TestLooks : public QObject {
    Q_OBJECT

private slots:
    // Clears the application's sheet so that one test's look does not carry into the next.
    void cleanup() { qApp->setStyleSheet(QString()); }

    void lookNumbers_data()
    {
        QTest::addColumn<QByteArray>("content");
        // parseLookNumber accepts one number with an optional sign, a single leading byte-order
        // mark, and blanks, tabs and line breaks around it. Numbers outside the looks, such as 9
        // and -1, still parse; a byte-order mark anywhere else, anything between the digits and a
        // value beyond int are no number.
        QTest::addColumn<int>("look"); // -1000: no number
        QTest::newRow("3") << QByteArray("3") << 3;
        QTest::newRow("07") << QByteArray("07") << 7;
        QTest::newRow("9") << QByteArray("9") << 9;
        QTest::newRow("-1") << QByteArray("-1") << -1;
        QTest::newRow("a trailing line break") << QByteArray("3\n") << 3;
        QTest::newRow("CR LF") << QByteArray("3\r\n") << 3;
        QTest::newRow("a lone CR") << QByteArray("3\r") << 3;
        QTest::newRow("a leading blank") << QByteArray(" 3") << 3;
        QTest::newRow("blanks and tabs around") << QByteArray(" \t6 \t\r\n") << 6;
        QTest::newRow("a byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                         "2")
                                           << 2;
        QTest::newRow("a byte-order mark and CR LF") << QByteArray("\xEF\xBB\xBF"
                                                                   "5\r\n")
                                                     << 5;
        QTest::newRow("a byte-order mark, blanks, a sign") << QByteArray("\xEF\xBB\xBF -1\n") << -1;
        QTest::newRow("empty") << QByteArray() << -1000;
        QTest::newRow("only a line break") << QByteArray("\n") << -1000;
        QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << -1000;
        QTest::newRow("a byte-order mark after the number") << QByteArray("3\xEF\xBB\xBF") << -1000;
        QTest::newRow("two byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                            "3")
                                              << -1000;
        QTest::newRow("a blank inside") << QByteArray("3 4") << -1000;
        QTest::newRow("a line break inside") << QByteArray("3\n4") << -1000;
        QTest::newRow("a blank after the sign") << QByteArray("- 1") << -1000;
        QTest::newRow("hex") << QByteArray("0x3") << -1000;
        QTest::newRow("text") << QByteArray("dark") << -1000;
        QTest::newRow("a sign alone") << QByteArray("-") << -1000;
        QTest::newRow("too large") << QByteArray("99999999999") << -1000;
    }
    void lookNumbers()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, look);
        // value_or turns "no number" into the -1000 marker of the data column.
        QCOMPARE(parseLookNumber(content).value_or(-1000), look);
    }

    void sheetsAreFoundByNameWithoutRegardToCase()
    {
        // Each look's sheet is found under "STYLE_n" in capitals as well as under its resource
        // name; 8 and a name without a number find none.
        for (int n = 0; n < LookCount; ++n) {
            QVERIFY2(!sheet(n).isEmpty(), qPrintable(lookResourceName(n)));
            QCOMPARE(lookStyleSheet(QStringLiteral("STYLE_%1").arg(n)), sheet(n));
        }
        QVERIFY(!lookStyleSheet(QStringLiteral("Style_8")).has_value());
        QVERIFY(!lookStyleSheet(QStringLiteral("Style_")).has_value());
        // Eight different looks.
        QSet<QString> distinct;
        for (int n = 0; n < LookCount; ++n)
            distinct.insert(sheet(n));
        // A set of the eight sheet texts keeps eight entries only if no two looks share the same
        // sheet.
        QCOMPARE(distinct.size(), LookCount);
    }

    // Every sheet parses: Qt says nothing while the windows take it. A broken sheet shows the
    // check would see it.
    void everySheetParses_data()
    {
        QTest::addColumn<QString>("styleSheet");
        QTest::addColumn<bool>("parses");
        for (int n = 0; n < LookCount; ++n)
            QTest::addRow("STYLE_%d", n) << sheet(n) << true;
        QTest::newRow("a broken sheet") << QStringLiteral("QPushButton { color: red") << false;
    }
    void everySheetParses()
    {
        QFETCH(QString, styleSheet);
        QFETCH(bool, parses);
        EditorFixture e;
        g_warnings.clear();
        // The handler is installed only around applying and polishing, and the previous one is
        // restored before the QVERIFY, so failure output goes through the usual handler.
        const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
        qApp->setStyleSheet(styleSheet);
        polishEverything(e);
        qInstallMessageHandler(previous);
        const bool complaint = g_warnings.join(u'\n').contains(QStringLiteral("Could not parse"));
        // Passes when a good sheet draws no "Could not parse" and the broken one draws one, which
        // proves the check can see a broken sheet.
        QVERIFY2(complaint != parses, qPrintable(g_warnings.join(u'\n')));
    }

    // In every look the pitch list opens below its box with twelve whole rows and a scroll bar.
    void pitchListKeepsTwelveRows_data()
    {
        QTest::addColumn<int>("look");
        for (int n = 0; n < LookMenuItemCount; ++n)
            QTest::addRow("look %d", n) << n;
    }
    void pitchListKeepsTwelveRows()
    {
        QFETCH(int, look);
        EditorFixture e;
        // The menu's action at index n applies look n; the sheet comparison below checks that the
        // index and the look number match.
        e.main().ui().menuLook->actions().at(look)->trigger();
        QCOMPARE(qApp->styleSheet(), sheet(look));
        QCOMPARE(test::pitchPopupRows(e).whole, 12);
    }

    void menuOffersSevenLooks()
    {
        EditorFixture e;
        QStringList texts;
        for (QAction* a : e.main().ui().menuLook->actions())
            texts << withoutMnemonic(a->text());
        // The menu holds seven items, 0 to 6; look 7 has a sheet but no menu item, so its slot in
        // lookMenuItems stays null.
        QCOMPARE(texts, QStringList({"0", "1", "2", "3", "4", "5", "6"}));
        QVERIFY(e.main().looks().lookMenuItems[7] == nullptr);
    }

    void firstStartAppliesLookZeroAndWritesNothing()
    {
        EditorFixture e;
        // With no look file, start-up applies look 0, creates no file and logs nothing.
        QCOMPARE(qApp->styleSheet(), sheet(0));
        QVERIFY(!QFile::exists(lookFile(e)));
        QVERIFY(e.log.lines().isEmpty());
    }

    void choosingALookAppliesAndRemembersIt()
    {
        EditorFixture e;
        e.main().ui().menuLook->actions().at(3)->trigger();
        QCOMPARE(qApp->styleSheet(), sheet(3));
        // The choice is saved as a bare number with no line break, and a second choice overwrites
        // the first.
        QCOMPARE(readLookFile(e), QByteArray("3"));
        e.main().ui().menuLook->actions().at(1)->trigger();
        QCOMPARE(readLookFile(e), QByteArray("1"));
        QVERIFY(e.prompts.messages.isEmpty());
    }

    // A look file that cannot be written: the look is applied, the error is shown.
    void unwritableLookFileIsShown()
    {
        EditorFixture e;
        // With the maker folder gone, style.txt cannot be created; the look is still applied, and
        // one message names the file.
        QVERIFY(QDir(EditorFolders(e.documents.path()).maker()).removeRecursively());
        e.main().ui().menuLook->actions().at(2)->trigger();
        QCOMPARE(qApp->styleSheet(), sheet(2));
        QCOMPARE(e.prompts.messages.size(), 1);
        QVERIFY2(e.prompts.messages[0].contains(QStringLiteral("style.txt")),
                 qPrintable(e.prompts.messages[0]));
    }

    void savedLookAtStartUp_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Numbers that have no sheet leave the previous look in place without a log line. Content
        // that holds no number, including 200 zeros, applies look 0 and logs one line.
        QTest::addColumn<int>("applied"); // -1: the look before stays
        QTest::addColumn<bool>("logged");
        QTest::newRow("7 written by hand") << QByteArray("7") << 7 << false;
        QTest::newRow("5") << QByteArray("5") << 5 << false;
        QTest::newRow("9 has no sheet") << QByteArray("9") << -1 << false;
        QTest::newRow("-1 has no sheet") << QByteArray("-1") << -1 << false;
        QTest::newRow("empty") << QByteArray() << 0 << true;
        QTest::newRow("a trailing line break") << QByteArray("4\n") << 4 << false;
        QTest::newRow("CR LF") << QByteArray("3\r\n") << 3 << false;
        QTest::newRow("a byte-order mark and a line break") << QByteArray("\xEF\xBB\xBF"
                                                                          "5\n")
                                                            << 5 << false;
        QTest::newRow("blanks around") << QByteArray("  2  ") << 2 << false;
        QTest::newRow("a line break alone") << QByteArray("\n") << 0 << true;
        QTest::newRow("two numbers") << QByteArray("3\n4\n") << 0 << true;
        QTest::newRow("other text") << QByteArray("blue") << 0 << true;
        QTest::newRow("a long file") << QByteArray(200, '0') << 0 << true;
    }
    void savedLookAtStartUp()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, applied);
        QFETCH(bool, logged);
        EditorFixture e;
        writeLookFile(e, content);
        // Sheet 6 marks the look in force before, and the log is cleared so that only
        // ApplySavedLook's lines are counted.
        qApp->setStyleSheet(sheet(6)); // the look before
        e.log.clear();
        e.main().looks().ApplySavedLook();
        QCOMPARE(qApp->styleSheet(), sheet(applied < 0 ? 6 : applied));
        // Compared byte for byte: ApplySavedLook only reads and must not rewrite or tidy the file.
        QCOMPARE(readLookFile(e), content); // reading never rewrites the file
        QVERIFY(e.prompts.messages.isEmpty());
        QCOMPARE(e.log.lineCount(), logged ? 1 : 0);
        if (logged)
            QVERIFY2(e.log.lastLine().contains(QStringLiteral("look 0 is used")),
                     qPrintable(e.log.lastLine()));
    }

    // A look file that cannot be read is taken like a damaged one: look 0 and one console line,
    // no box, and the start-up goes on.
    void unreadableLookFileAtStartUp_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("a folder with a file in it") << QStringLiteral("full folder");
        QTest::newRow("no permission to read") << QStringLiteral("no permission");
#ifdef Q_OS_UNIX
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
#endif
    }
    void unreadableLookFileAtStartUp()
    {
        QFETCH(QString, state);
        EditorFixture e;
        const QString path = lookFile(e);
        // A folder at the file's path, whether empty or holding a file, cannot be read as the look
        // file.
        if (state == QLatin1String("folder") || state == QLatin1String("full folder")) {
            QVERIFY(QDir().mkdir(path));
            if (state == QLatin1String("full folder"))
                QVERIFY(QFile(QDir(path).filePath(QStringLiteral("3"))).open(QIODevice::WriteOnly));
        } else if (state == QLatin1String("no permission")) {
            writeLookFile(e, "3");
            // Owner write permission only, so reading is refused; a user who may read any file,
            // such as root, still can, hence the skip.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            if (QFile(path).open(QIODevice::ReadOnly))
                QSKIP("This user may read any file.");
        } else {
#ifdef Q_OS_UNIX
            // Opening a FIFO for reading blocks until a writer opens it, so this row checks that
            // start-up does not wait on it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        }
        qApp->setStyleSheet(sheet(6)); // the look before
        e.log.clear();
        e.main().looks().ApplySavedLook();
        // In every state look 0 replaces sheet 6 with no box, and exactly one log line names the
        // native path and says look 0 is used.
        QCOMPARE(qApp->styleSheet(), sheet(0));
        QVERIFY2(e.prompts.messages.isEmpty(), qPrintable(e.prompts.messages.join(u'\n')));
        QCOMPARE(e.log.lineCount(), 1);
        QVERIFY2(e.log.lastLine().contains(QDir::toNativeSeparators(path)) &&
                     e.log.lastLine().contains(QStringLiteral("look 0 is used")),
                 qPrintable(e.log.lastLine()));
    }
};

QTEST_MAIN(TestLooks)
#include "tst_looks.moc"
