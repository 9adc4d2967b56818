#include "app/PrintConsole.h"
#include "core/DebugLog.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace gravoc;

namespace {

QStringList memoLines(const TformPrint& console)
{
    const QString text = console.Memo1->toPlainText();
    return text.split(QLatin1Char('\n'));
}

} // namespace

class TestConsole : public QObject {
    Q_OBJECT

private slots:
    void linesAreKeptExactlyWhileHidden()
    {
        DebugLog log;
        TformPrint console(log);
        QVERIFY(!console.isVisible());
        log.PrintToConsole(QStringLiteral("FT device count: 1"));
        log.PrintToConsole(QString());
        log.AppendDirect(QStringLiteral("baud rate = 115200"));
        const QStringList expected{"FT device count: 1", "", "baud rate = 115200"};
        QCOMPARE(log.lines(), expected);
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        QCOMPARE(memoLines(console), expected);
        QVERIFY(console.Memo1->isReadOnly());
        QCOMPARE(console.windowTitle(), QStringLiteral("Debug Console"));
    }

    void consoleCreatedLaterShowsEarlierLines()
    {
        DebugLog log;
        log.PrintToConsole(QString());
        log.PrintToConsole(QStringLiteral("second"));
        TformPrint console(log);
        QCOMPARE(memoLines(console), QStringList({"", "second"}));
    }

    void autoScrollFollowsOnlyPrintToConsoleWhileChecked()
    {
        DebugLog log;
        TformPrint console(log);
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        QScrollBar* bar = console.Memo1->verticalScrollBar();
        QVERIFY(console.ConsoleAutoScroll);
        QVERIFY(console.CheckBox1->isChecked());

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
        bar->setValue(10);
        for (int i = 0; i < 50; ++i)
            log.PrintToConsole(QStringLiteral("more"));
        QCOMPARE(bar->value(), 10);
        QCOMPARE(log.lineCount(), 252);
    }

    void clearEmptiesTheLogAndTheNextLineIsLineOne()
    {
        DebugLog log;
        TformPrint console(log);
        log.PrintToConsole(QStringLiteral("a"));
        log.PrintToConsole(QStringLiteral("b"));
        console.btnClear->click();
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(console.Memo1->document()->blockCount(), 1);
        QVERIFY(console.Memo1->toPlainText().isEmpty());
        log.PrintToConsole(QString());
        log.PrintToConsole(QStringLiteral("c"));
        QCOMPARE(memoLines(console), QStringList({"", "c"}));
    }

    void logDropsItsOldestLinesAtTheCap()
    {
        DebugLog log(5);
        TformPrint console(log);
        for (int i = 0; i < 8; ++i)
            log.AppendDirect(QString::number(i));
        const QStringList expected{"3", "4", "5", "6", "7"};
        QCOMPARE(log.lines(), expected);
        QCOMPARE(memoLines(console), expected);
    }
};

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
