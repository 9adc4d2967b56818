#include "backup/PedalHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace gravoc;

namespace {

QDateTime utc(int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

// A state that differs from the others of a test by its Dry value.
DeviceBackup state(std::uint32_t dry)
{
    DeviceBackup b;
    b.firmwareVersion = 0x12;
    b.effectNumber = 4;
    b.values[0] = dry << 13;
    return b;
}

// History names one minute apart, the oldest first.
QStringList minutes(int count, int fromMinute = 0)
{
    QStringList names;
    for (int k = 0; k < count; ++k)
        names << pedalHistoryFileName(utc(1, 0, 0, 0).addSecs(60 * (fromMinute + k)));
    return names;
}

// Files under those names, each holding a state of its own (Dry 1, 2, ...), with the time their
// names record.
QList<PedalHistoryFile> files(const QStringList& names)
{
    QList<PedalHistoryFile> list;
    for (qsizetype k = 0; k < names.size(); ++k)
        list.append({names[k], *pedalHistoryTime(names[k]), state(std::uint32_t(k + 1))});
    return list;
}

QStringList namesOf(const QList<PedalHistoryFile>& list)
{
    QStringList names;
    for (const PedalHistoryFile& f : list)
        names << f.fileName;
    return names;
}

// One file a folder starts with: when its name says it was taken and when it was last modified
// (minutes from the first keep), and its Dry level (-1: a file that is no backup).
struct Seed {
    qint64 namedMinutes;
    qint64 modifiedMinutes;
    int dry;
};
using Seeds = QList<Seed>;

// Seeds of `count` states, one a minute, the oldest `fromMinutes` before the first keep.
Seeds distinctStates(int count, qint64 fromMinutes, int firstDry)
{
    Seeds seeds;
    for (int k = 0; k < count; ++k)
        seeds.append({k - fromMinutes, k - fromMinutes, firstDry + k});
    return seeds;
}

Seeds copiesOf(int dry, int count, qint64 fromMinutes)
{
    Seeds seeds;
    for (int k = 0; k < count; ++k)
        seeds.append({k - fromMinutes, k - fromMinutes, dry});
    return seeds;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

Q_DECLARE_METATYPE(Seeds)

class TestPedalHistory : public QObject {
    Q_OBJECT

private slots:
    void namesSayWhenInUtc_data()
    {
        QTest::addColumn<QDateTime>("taken");
        QTest::addColumn<int>("sameTime");
        QTest::addColumn<QString>("name");
        QTest::newRow("utc") << utc(14, 11, 3, 12, 45) << 1 << "settings-20261214-110312-045.json";
        QTest::newRow("second of one millisecond")
            << utc(14, 11, 3, 12, 45) << 2 << "settings-20261214-110312-045-2.json";
        QTest::newRow("tenth of one millisecond")
            << utc(14, 11, 3, 12, 45) << 10 << "settings-20261214-110312-045-10.json";
        // Two hours ahead of UTC: the name holds the UTC time, the day before.
        QTest::newRow("another zone")
            << QDateTime(QDate(2026, 12, 15), QTime(1, 0, 0), QTimeZone(2 * 3600)) << 1
            << "settings-20261214-230000-000.json";
    }
    void namesSayWhenInUtc()
    {
        QFETCH(QDateTime, taken);
        QFETCH(int, sameTime);
        QFETCH(QString, name);
        QCOMPARE(pedalHistoryFileName(taken, sameTime), name);
        const std::optional<QDateTime> back = pedalHistoryTime(name);
        QVERIFY(back);
        QCOMPARE(*back, taken);
    }

    void otherNamesAreNoHistory_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("kept before an upgrade") << "settings-backup.json";
        QTest::newRow("no milliseconds") << "settings-20261214-110312.json";
        QTest::newRow("month 13") << "settings-20261314-110312-045.json";
        QTest::newRow("hour 24") << "settings-20261214-240312-045.json";
        QTest::newRow("number one written") << "settings-20261214-110312-045-1.json";
        QTest::newRow("a save's temporary file") << "settings-20261214-110312-045.json.tmp";
        QTest::newRow("other extension") << "settings-20261214-110312-045.txt";
    }
    void otherNamesAreNoHistory()
    {
        QFETCH(QString, name);
        QVERIFY(!pedalHistoryTime(name));
        // Such a file is neither listed nor counted, though it holds a state.
        QTemporaryDir folder;
        QVERIFY(writeFile(QDir(folder.path()).filePath(name), deviceBackupJson(state(1))));
        QCOMPARE(readPedalHistory(folder.path(), utc(14, 12, 0, 0)).size(), 0);
    }

    void orderIsNewestFirst_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("across a day, a month and a year")
            << QStringList{"settings-20261231-235959-999.json", "settings-20270101-000000-000.json",
                           "settings-20261130-120000-000.json"}
            << QStringList{"settings-20270101-000000-000.json", "settings-20261231-235959-999.json",
                           "settings-20261130-120000-000.json"};
        QTest::newRow("within one millisecond, by number")
            << QStringList{"settings-20261214-110312-045-10.json",
                           "settings-20261214-110312-045.json",
                           "settings-20261214-110312-045-2.json"}
            << QStringList{"settings-20261214-110312-045-10.json",
                           "settings-20261214-110312-045-2.json",
                           "settings-20261214-110312-045.json"};
    }
    void orderIsNewestFirst()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, ordered);
        QList<PedalHistoryFile> list = files(names);
        sortPedalHistory(list);
        QCOMPARE(namesOf(list), ordered);
    }

    // A time that has not come yet is not believed: the modification time stands for it, and
    // when that has not come either, the file is the oldest.
    void aFutureTimeIsNotBelieved_data()
    {
        QTest::addColumn<QDateTime>("named");
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<QDateTime>("taken");
        const QDateTime now = utc(14, 12, 0, 0);
        const QDateTime oldest = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
        QTest::newRow("named before now") << now.addSecs(-60) << now << now.addSecs(-60);
        QTest::newRow("named now") << now << now.addDays(3) << now;
        QTest::newRow("named later, modified before")
            << now.addYears(1) << now.addSecs(-600) << now.addSecs(-600);
        QTest::newRow("named and modified later") << now.addYears(1) << now.addSecs(1) << oldest;
        QTest::newRow("named later, modified unknown") << now.addYears(1) << QDateTime() << oldest;
    }
    void aFutureTimeIsNotBelieved()
    {
        QFETCH(QDateTime, named);
        QFETCH(QDateTime, modified);
        QFETCH(QDateTime, taken);
        QCOMPARE(pedalHistoryTaken(named, modified, utc(14, 12, 0, 0)), taken);
    }

    void keepingPlansNoStateTwiceAndTheLastFifty_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("newestKnown");
        QTest::addColumn<bool>("sameAsNewest");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QStringList>("remove");
        const QDateTime now = utc(14, 12, 0, 0);
        const QString nowName = pedalHistoryFileName(now);
        QTest::newRow("first state") << QStringList() << false << false << nowName << QStringList();
        QTest::newRow("another state") << minutes(3) << true << false << nowName << QStringList();
        QTest::newRow("the newest state again")
            << minutes(3) << true << true << QString() << QStringList();
        QTest::newRow("the newest cannot be read")
            << minutes(3) << false << false << nowName << QStringList();
        QTest::newRow("fifty kept, a new state: the oldest goes")
            << minutes(50) << true << false << nowName << minutes(1);
        QTest::newRow("fifty kept, the same state: nothing")
            << minutes(50) << true << true << QString() << QStringList();
        QTest::newRow("more than fifty from before: the oldest go")
            << minutes(53) << true << true << QString() << minutes(3);
        QTest::newRow("a file of the same millisecond")
            << QStringList{nowName} << true << false << pedalHistoryFileName(now, 2)
            << QStringList();
        QTest::newRow("after the highest number of the same millisecond")
            << QStringList{pedalHistoryFileName(now, 3)} << true << false
            << pedalHistoryFileName(now, 4) << QStringList();
    }
    void keepingPlansNoStateTwiceAndTheLastFifty()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, newestKnown);
        QFETCH(bool, sameAsNewest);
        QFETCH(QString, write);
        QFETCH(QStringList, remove);
        const DeviceBackup now = state(640);
        // Every file holds a state of its own; the newest one is made the case's.
        QList<PedalHistoryFile> list = files(names);
        sortPedalHistory(list);
        if (!list.isEmpty())
            list.first().state =
                newestKnown ? std::optional(sameAsNewest ? now : state(512)) : std::nullopt;
        std::reverse(list.begin(), list.end()); // the plan takes them in any order
        const PedalHistoryPlan plan = planPedalHistory(list, now, utc(14, 12, 0, 0));
        QCOMPARE(plan.write, write);
        QCOMPARE(plan.remove, remove);
    }

    // The folder after keeping states one after another: a file dated in the future, the same
    // state kept again and again, and copies beside distinct states. Nothing is written for a
    // state the newest file holds, and no distinct state goes while a copy stays.
    void keepingFollowsWhatTheFilesHold_data()
    {
        QTest::addColumn<Seeds>("seeds");
        QTest::addColumn<QList<int>>("keeps"); // Dry levels kept, one a minute from minute 0
        QTest::addColumn<int>("written");
        QTest::addColumn<QList<int>>("left"); // Dry levels of the files, newest first
        const qint64 year = 365 * 24 * 60;
        QTest::newRow("a file dated in the future, modified before")
            << Seeds{{year, -10, 100}, {-5, -5, 200}} << QList<int>{300, 300, 400} << 2
            << QList<int>{400, 300, 200, 100};
        QTest::newRow("a file dated and modified in the future")
            << Seeds{{year, year, 100}, {-5, -5, 200}} << QList<int>{200, 300} << 1
            << QList<int>{300, 200, 100};
        QTest::newRow("the same state kept three times, a future file there")
            << Seeds{{year, year, 100}} << QList<int>{300, 300, 300} << 1 << QList<int>{300, 100};
        QTest::newRow("the same state kept three times")
            << Seeds{{-5, -5, 200}} << QList<int>{300, 300, 300} << 1 << QList<int>{300, 200};
        QTest::newRow("an unreadable newest file, then the same state twice")
            << Seeds{{-5, -5, 200}, {-1, -1, -1}} << QList<int>{300, 300} << 1
            << QList<int>{300, -1, 200};
        {
            // Five distinct states and 51 keeps of one more, a future file in the folder.
            Seeds seeds = distinctStates(5, 100, 1);
            seeds.append({year, year, 99});
            const QList<int> keeps(51, 600);
            QTest::newRow("five distinct states, 51 keeps of one")
                << seeds << keeps << 1 << QList<int>{600, 5, 4, 3, 2, 1, 99};
        }
        {
            // As an earlier editor left it: five distinct states, then 48 copies of one. Past
            // the limit, copies go first.
            const Seeds seeds = distinctStates(5, 100, 1) + copiesOf(600, 48, 90);
            const QList<int> distinct{5, 4, 3, 2, 1};
            QTest::newRow("five distinct states and 48 copies, a new state")
                << seeds << QList<int>{700} << 1
                << QList<int>{700} + QList<int>(44, 600) + distinct;
            QTest::newRow("five distinct states and 48 copies, the copied state")
                << seeds << QList<int>{600} << 0 << QList<int>(45, 600) + distinct;
        }
        {
            // The newest state again, kept once more by an earlier editor: past the limit that
            // copy goes, not the oldest distinct state.
            QList<int> left;
            for (int dry = 60; dry >= 11; --dry)
                left << dry;
            const Seeds seeds = distinctStates(50, 100, 11) + copiesOf(60, 1, 49);
            QTest::newRow("a copy of the newest state goes first")
                << seeds << QList<int>{60} << 0 << left;
            QTest::newRow("fifty distinct states, a new one: the oldest goes")
                << distinctStates(50, 100, 11) << QList<int>{61} << 1
                << (QList<int>{61} + left.mid(0, 49));
        }
    }
    void keepingFollowsWhatTheFilesHold()
    {
        QFETCH(Seeds, seeds);
        QFETCH(QList<int>, keeps);
        QFETCH(int, written);
        QFETCH(QList<int>, left);
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QDateTime start = utc(14, 12, 0, 0);
        for (const Seed& seed : std::as_const(seeds)) {
            const QDateTime named = start.addSecs(60 * seed.namedMinutes);
            int sameTime = 1;
            while (QFile::exists(QDir(folder).filePath(pedalHistoryFileName(named, sameTime))))
                ++sameTime;
            const QString path = QDir(folder).filePath(pedalHistoryFileName(named, sameTime));
            QVERIFY(writeFile(path, seed.dry < 0
                                        ? QByteArray("{}")
                                        : deviceBackupJson(state(std::uint32_t(seed.dry)))));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(start.addSecs(60 * seed.modifiedMinutes),
                                     QFileDevice::FileModificationTime));
        }
        int wrote = 0;
        for (qsizetype k = 0; k < keeps.size(); ++k) {
            const PedalHistoryKept kept =
                keepInPedalHistory(folder, state(std::uint32_t(keeps[k])), start.addSecs(60 * k));
            QVERIFY2(kept.kept, qPrintable(kept.reason));
            wrote += kept.path.isEmpty() ? 0 : 1;
        }
        QCOMPARE(wrote, written);
        QList<int> read;
        for (const PedalHistoryEntry& e :
             readPedalHistory(folder, start.addSecs(60 * keeps.size())))
            read << (e.read.backup ? int(e.read.backup->values[0] >> 13) : -1);
        QCOMPARE(read, left);
    }

    // The folder as the editor leaves it after each Request: the states in their JSON, each
    // readable as a backup, no state twice in a row, at most fifty.
    void theFolderKeepsTheStatesAsBackups()
    {
        QTemporaryDir documents;
        const QString folder = pedalHistoryFolder(documents.path());
        QVERIFY(folder.endsWith(QStringLiteral("/KORVA/Gravoc MK3/history")));
        const QList<std::uint32_t> dry = {512, 512, 640, 512, 512, 700};
        for (int k = 0; k < dry.size(); ++k) {
            const PedalHistoryKept kept =
                keepInPedalHistory(folder, state(dry[k]), utc(14, 12, k, 0));
            QVERIFY2(kept.kept, qPrintable(kept.reason));
            const bool repeated = k > 0 && dry[k] == dry[k - 1];
            QCOMPARE(kept.path.isEmpty(), repeated);
        }
        const QList<PedalHistoryEntry> entries = readPedalHistory(folder, utc(14, 13, 0, 0));
        QList<std::uint32_t> read;
        for (const PedalHistoryEntry& e : entries) {
            QVERIFY2(e.read.backup, qPrintable(e.read.refusal));
            read << (e.read.backup->values[0] >> 13);
        }
        QCOMPARE(read, (QList<std::uint32_t>{700, 512, 640, 512}));
        QCOMPARE(entries.first().taken, utc(14, 12, 5, 0));

        for (int k = 0; k < PedalHistoryLimit + 5; ++k)
            QVERIFY(keepInPedalHistory(folder, state(k), utc(15, 0, k, 0)).kept);
        const QList<PedalHistoryEntry> bounded = readPedalHistory(folder, utc(16, 0, 0, 0));
        QCOMPARE(bounded.size(), PedalHistoryLimit);
        QCOMPARE(bounded.first().taken, utc(15, 0, PedalHistoryLimit + 4, 0));
        QCOMPARE(bounded.last().taken, utc(15, 0, 5, 0));
    }

    // Reads of the pedal, one a line: "time:state" (a state is one value of Dry), and after each
    // whether that read is the one to keep.
    void aStateIsKeptOnceItHeldFiveSeconds_data()
    {
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("kept");
        QTest::newRow("held from the first read")
            << QStringList{"0:1", "1000:1", "4999:1", "5000:1", "6000:1", "60000:1"} << "...K..";
        QTest::newRow("each change starts the five seconds again")
            << QStringList{"0:1", "3000:2", "6000:2", "8000:2", "8001:2"} << "...K.";
        QTest::newRow("turned back to a state seen before")
            << QStringList{"0:1", "5000:1", "6000:2", "7000:1", "12000:1"} << ".K..K";
        QTest::newRow("kept by a Request first")
            << QStringList{"r0:1", "1000:1", "9000:1", "9500:2", "14500:2"} << "....K";
    }
    void aStateIsKeptOnceItHeldFiveSeconds()
    {
        QFETCH(QStringList, reads);
        QFETCH(QString, kept);
        SettlingPedalState settling;
        QString found;
        for (QString read : reads) {
            const bool request = read.startsWith(QLatin1Char('r'));
            if (request)
                read.remove(0, 1);
            DeviceBackup state;
            state.values[2] = read.section(QLatin1Char(':'), 1).toUInt();
            const double at = read.section(QLatin1Char(':'), 0, 0).toDouble();
            if (request) {
                settling.kept(state, at);
                found += QLatin1Char('.');
                continue;
            }
            const std::optional<DeviceBackup> keep = settling.read(state, at);
            QVERIFY(!keep || *keep == state);
            found += keep ? QLatin1Char('K') : QLatin1Char('.');
        }
        QCOMPARE(found, kept);
    }
};

QTEST_APPLESS_MAIN(TestPedalHistory)
#include "tst_pedalhistory.moc"
