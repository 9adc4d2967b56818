#include "base/DebugLog.h"
#include "base/LogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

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

// The console lines of the log file itself.
QStringList logFileNotes(const DebugLog& log)
{
    QStringList notes;
    for (const QString& line : log.lines()) {
        if (line.startsWith(QStringLiteral("Log file")))
            notes << line;
    }
    return notes;
}

// What is at a path: the bytes of a file, or a mark for a folder or nothing.
QByteArray stateOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return "<folder>";
    if (!info.exists())
        return "<nothing>";
    return readAll(path);
}

#ifdef Q_OS_UNIX
// Files of this process may grow to `bytes` and no further while it lives, as on a full disk.
// Nothing may be printed meanwhile: the test's own output may be a file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
};
#endif

// Folder states the log file meets at start.
enum class Fault {
    PreviousIsAFolder,      // editor.1.log is a folder: it cannot be removed
    ReadOnlyFolder,         // nothing can be removed, renamed or made in the folder
    FullAndPreviousAFolder, // editor.log is full and cannot be moved aside
    FolderBlocked,          // a file stands where the log folder belongs
    CurrentLinksNowhere,    // editor.log is a link into a missing folder: it cannot be opened
};

// 10 bytes a line: "line 0000\n".
void logLines(DebugLog& log, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        log.PrintToConsole(QStringLiteral("line %1").arg(i, 4, 10, QLatin1Char('0')));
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

    // A log that cannot be rotated is never emptied; the console says once why nothing, or
    // nothing new, is written.
    void startKeepsWhatCannotBeRotated_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("written"); // the new lines reach editor.log
        QTest::addColumn<QString>("note"); // the console's one line about it
        QTest::newRow("editor.1.log is a folder") << int(Fault::PreviousIsAFolder) << true
                                                  << "Log file not rotated: %1 cannot be removed: ";
        QTest::newRow("read-only folder")
            << int(Fault::ReadOnlyFolder) << true << "Log file not rotated: %1 cannot be removed: ";
        QTest::newRow("editor.log full, editor.1.log a folder")
            << int(Fault::FullAndPreviousAFolder) << false
            << "Log file not written: %1 cannot be removed: ";
        QTest::newRow("log folder blocked by a file")
            << int(Fault::FolderBlocked) << false
            << "Log file not written: cannot make the log folder";
        QTest::newRow("editor.log links into a missing folder")
            << int(Fault::CurrentLinksNowhere) << false << "Log file not written: cannot open";
    }
    void startKeepsWhatCannotBeRotated()
    {
        QFETCH(int, fault);
        QFETCH(bool, written);
        QFETCH(QString, note);
        const qint64 bound = 1000;
        QTemporaryDir dir;
        QString folder = dir.path();
        const QString current = QDir(folder).filePath(QStringLiteral("editor.log"));
        const QString previous = QDir(folder).filePath(QStringLiteral("editor.1.log"));
        QByteArray before("run 2\n");
        switch (Fault(fault)) {
        case Fault::PreviousIsAFolder:
            QVERIFY(QDir().mkpath(previous + QStringLiteral("/kept")));
            writeFile(current, before);
            break;
        case Fault::ReadOnlyFolder:
            writeFile(previous, "run 1\n");
            writeFile(current, before);
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            if (QFile(QDir(folder).filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly)) {
                QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("Folder permissions do not bind this user (root).");
            }
            break;
        case Fault::FullAndPreviousAFolder:
            QVERIFY(QDir().mkpath(previous));
            before = QByteArray(bound - 1, 'x') + '\n';
            writeFile(current, before);
            break;
        case Fault::FolderBlocked:
            writeFile(folder + QStringLiteral("/blocker"), "a file");
            folder += QStringLiteral("/blocker/logs");
            break;
        case Fault::CurrentLinksNowhere:
            QVERIFY(
                QFile::link(QDir(folder).filePath(QStringLiteral("missing/editor.log")), current));
            before = "<nothing>";
            break;
        }
        const QByteArray previousBefore = stateOf(previous);

        DebugLog log;
        {
            LogFile file(log, folder, bound);
            QCOMPARE(file.isOpen(), written);
            logLines(log, 0, 3);
        }
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // What the earlier runs left is all there; the ".1" file is as it was.
        QCOMPARE(stateOf(previous), previousBefore);
        const QByteArray after = stateOf(current);
        if (Fault(fault) != Fault::FolderBlocked) {
            if (written) {
                QVERIFY2(after.startsWith(before), after.constData());
                QVERIFY2(after.endsWith("line 0000\nline 0001\nline 0002\n"), after.constData());
            } else {
                QCOMPARE(after, before);
            }
        }
        const QStringList notes = logFileNotes(log);
        QCOMPARE(notes.size(), 1);
        note.replace(QStringLiteral("%1"), QDir::toNativeSeparators(previous));
        QVERIFY2(notes.first().startsWith(note), qPrintable(notes.first()));
    }

    // The file is tried again at the next rotation: once the fault is mended, the newest lines
    // are kept.
    void writingResumesAtTheNextRotation_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("log folder blocked, then freed") << int(Fault::FolderBlocked);
        QTest::newRow("editor.1.log a folder, then removed") << int(Fault::PreviousIsAFolder);
        QTest::newRow("editor.log links into a missing folder, then made")
            << int(Fault::CurrentLinksNowhere);
#ifdef Q_OS_UNIX
        QTest::newRow("the disk fills, then has room") << -1;
#endif
    }
    void writingResumesAtTheNextRotation()
    {
        QFETCH(int, fault);
        const qint64 bound = 1000;
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        const QString folder =
            fault == int(Fault::FolderBlocked) ? blocker + QStringLiteral("/logs") : dir.path();
        const QString current = QDir(folder).filePath(QStringLiteral("editor.log"));
        const QString previous = QDir(folder).filePath(QStringLiteral("editor.1.log"));
        if (fault == int(Fault::FolderBlocked))
            writeFile(blocker, "a file");
        if (fault == int(Fault::PreviousIsAFolder)) {
            QVERIFY(QDir().mkpath(previous));
            writeFile(current, "run 2\n");
        }
        if (fault == int(Fault::CurrentLinksNowhere))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing/editor.log")), current));
        DebugLog log;
        const auto notWritten = [&log] {
            return logFileNotes(log).filter(QStringLiteral("Log file not written")).size();
        };
        LogFile file(log, folder, bound);
        if (fault < 0) {
            // The file cannot grow past 600 bytes: lines 60 to 69 find no room, and the file
            // stays short of its bound.
#ifdef Q_OS_UNIX
            const FileSizeLimit full(600);
#endif
            logLines(log, 0, 70);
        } else {
            // Past the bound: the rotation there fails too.
            logLines(log, 0, 100);
        }
        QVERIFY(!file.errorString().isEmpty());
        QCOMPARE(notWritten(), 1);

        // Mended: the next rotation finds room.
        if (fault == int(Fault::FolderBlocked))
            QVERIFY(QFile::remove(blocker));
        if (fault == int(Fault::PreviousIsAFolder))
            QVERIFY(QDir(previous).removeRecursively());
        if (fault == int(Fault::CurrentLinksNowhere))
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("missing"))));
        logLines(log, 100, 100);

        QVERIFY2(file.errorString().isEmpty(), qPrintable(file.errorString()));
        QCOMPARE(notWritten(), 1);
        QVERIFY2(logFileNotes(log).last().startsWith(QStringLiteral("Log file written again")),
                 qPrintable(logFileNotes(log).join('\n')));
        const QByteArray written = readAll(current);
        QVERIFY(written.size() <= bound);
        QVERIFY2(written.endsWith("line 0198\nline 0199\n"), written.constData());
        QVERIFY(readAll(previous).size() <= bound);
        if (fault < 0) { // what was written before the disk filled is kept whole
            QByteArray before;
            for (int i = 0; i < 60; ++i)
                before += QStringLiteral("line %1\n").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
            QCOMPARE(readAll(previous), before);
        }
    }

    // A line longer than the bound is cut between two characters, never inside one.
    void longLinesAreCutBetweenCharacters_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("kept"); // with a bound of 8: at most 7 bytes and the break
        QTest::newRow("ASCII") << QStringLiteral("abcdefghij") << QByteArray("abcdefg\n");
        QTest::newRow("two-byte character across the cut")
            << QStringLiteral("abcdef\u00e9gh") << QByteArray("abcdef\n");
        QTest::newRow("three-byte character across the cut")
            << QStringLiteral("abcde\u20acxy") << QByteArray("abcde\n");
        QTest::newRow("four-byte character across the cut")
            << QString::fromUtf8("abcd\xf0\x9f\x98\x80xyz") << QByteArray("abcd\n");
        QTest::newRow("a character that ends at the cut")
            << QStringLiteral("abcde\u00e9xyz") << QByteArray("abcde\xc3\xa9\n");
    }
    void longLinesAreCutBetweenCharacters()
    {
        QFETCH(QString, line);
        QFETCH(QByteArray, kept);
        QTemporaryDir dir;
        DebugLog log;
        LogFile file(log, dir.path(), 8);
        log.PrintToConsole(line);
        QCOMPARE(readAll(file.currentPath()), kept);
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
