#include "core/DebugLog.h"
#include "core/LogFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestLogFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The application's data folder goes to a test location, never the user's own.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(QStringLiteral("Gravoc Editor Log Test"));
        QCoreApplication::setOrganizationName(QStringLiteral("Gravoc"));
    }

    void linesReachTheFileAsTheyAreLogged()
    {
        QTemporaryDir dir;
        DebugLog log;
        LogFile file(log, dir.path());
        QVERIFY2(file.isOpen(), qPrintable(file.errorString()));
        log.PrintToConsole(QStringLiteral("FT device count: 1"));
        log.AppendDirect(QString());
        log.PrintToConsole(QStringLiteral("Réponse: 0x5A"));
        // Read while the writer is still open: each line is on disk at once, as after a crash.
        QCOMPARE(readAll(file.currentPath()),
                 QByteArray("FT device count: 1\n\nR\xc3\xa9ponse: 0x5A\n"));
        QVERIFY(!QFile::exists(file.previousPath()));
    }

    void startTurnsTheLastRunIntoTheOneBefore_data()
    {
        QTest::addColumn<bool>("hadCurrent");
        QTest::addColumn<bool>("hadPrevious");
        QTest::addColumn<QByteArray>("expectedPrevious");
        QTest::newRow("first run") << false << false << QByteArray();
        QTest::newRow("second run") << true << false << QByteArray("run 2\n");
        QTest::newRow("third run drops the oldest") << true << true << QByteArray("run 2\n");
        QTest::newRow("only an old .1 file") << false << true << QByteArray("run 1\n");
    }

    void startTurnsTheLastRunIntoTheOneBefore()
    {
        QFETCH(bool, hadCurrent);
        QFETCH(bool, hadPrevious);
        QFETCH(QByteArray, expectedPrevious);
        QTemporaryDir dir;
        const QString current = QDir(dir.path()).filePath(QStringLiteral("editor.log"));
        const QString previous = QDir(dir.path()).filePath(QStringLiteral("editor.1.log"));
        if (hadPrevious)
            writeFile(previous, "run 1\n");
        if (hadCurrent)
            writeFile(current, "run 2\n");

        DebugLog log;
        LogFile file(log, dir.path());
        QVERIFY(file.isOpen());
        QCOMPARE(file.currentPath(), current);
        QCOMPARE(file.previousPath(), previous);
        QCOMPARE(readAll(current), QByteArray());
        QCOMPARE(QFile::exists(previous), !expectedPrevious.isEmpty());
        QCOMPARE(readAll(previous), expectedPrevious);
        log.PrintToConsole(QStringLiteral("run 3"));
        QCOMPARE(readAll(current), QByteArray("run 3\n"));
    }

    void eachFileStaysWithinItsBound()
    {
        QTemporaryDir dir;
        DebugLog log;
        const qint64 bound = 100;
        LogFile file(log, dir.path(), bound);
        // 10 bytes a line: "line 0000\n".
        for (int i = 0; i < 35; ++i)
            log.PrintToConsole(QStringLiteral("line %1").arg(i, 4, 10, QLatin1Char('0')));
        const QByteArray current = readAll(file.currentPath());
        const QByteArray previous = readAll(file.previousPath());
        QVERIFY(current.size() <= bound);
        QVERIFY(previous.size() <= bound);
        // The newest lines are kept whole: lines 20 to 29 in the ".1" file, 30 to 34 in the
        // current one, each ending at a line break.
        QCOMPARE(previous.left(10), QByteArray("line 0020\n"));
        QCOMPARE(previous.size(), 100);
        QCOMPARE(current, QByteArray("line 0030\nline 0031\nline 0032\nline 0033\nline 0034\n"));

        // A single line longer than the bound is cut to it and still ends the line.
        log.PrintToConsole(QString(300, QLatin1Char('x')));
        QCOMPARE(readAll(file.currentPath()), QByteArray(99, 'x') + '\n');
        QCOMPARE(readAll(file.previousPath()),
                 QByteArray("line 0030\nline 0031\nline 0032\nline 0033\nline 0034\n"));
    }

    void defaultFolderIsTheApplicationDataFolder()
    {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QCOMPARE(LogFile::defaultFolder(), folder);
        QDir(folder).removeRecursively();
        {
            DebugLog log;
            LogFile file(log);
            QVERIFY(file.isOpen());
            QCOMPARE(file.currentPath(), QDir(folder).filePath(QStringLiteral("editor.log")));
            log.PrintToConsole(QStringLiteral("hello"));
        }
        QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("editor.log"))),
                 QByteArray("hello\n"));
        QDir(folder).removeRecursively();
    }

    void aFolderThatCannotBeMadeIsReported()
    {
        QTemporaryDir dir;
        const QString blocker = QDir(dir.path()).filePath(QStringLiteral("plain-file"));
        writeFile(blocker, "not a folder");
        DebugLog log;
        LogFile file(log, QDir(blocker).filePath(QStringLiteral("logs")));
        QVERIFY(!file.isOpen());
        QVERIFY(file.errorString().contains(QStringLiteral("plain-file")));
        log.PrintToConsole(QStringLiteral("no crash"));
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
