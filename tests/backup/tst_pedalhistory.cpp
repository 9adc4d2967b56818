#include "backup/PedalHistory.h"

#include <QDir>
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

QStringList reversed(QStringList names)
{
    std::reverse(names.begin(), names.end());
    return names;
}

} // namespace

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
        QCOMPARE(pedalHistoryOrder({name}), QStringList());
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
        QTest::newRow("other files left out")
            << QStringList{"notes.txt", "settings-20261214-110312-045.json", "settings-backup.json"}
            << QStringList{"settings-20261214-110312-045.json"};
    }
    void orderIsNewestFirst()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, ordered);
        QCOMPARE(pedalHistoryOrder(names), ordered);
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
            << minutes(53) << true << true << QString() << reversed(minutes(3));
        QTest::newRow("a file of the same millisecond")
            << QStringList{nowName} << true << false << pedalHistoryFileName(now, 2)
            << QStringList();
        QTest::newRow("other files are neither counted nor removed")
            << minutes(50) + QStringList{"settings-backup.json", "notes.txt"} << true << false
            << nowName << minutes(1);
    }
    void keepingPlansNoStateTwiceAndTheLastFifty()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, newestKnown);
        QFETCH(bool, sameAsNewest);
        QFETCH(QString, write);
        QFETCH(QStringList, remove);
        const DeviceBackup now = state(640);
        std::optional<DeviceBackup> newest;
        if (newestKnown)
            newest = sameAsNewest ? now : state(512);
        const PedalHistoryPlan plan = planPedalHistory(names, newest, now, utc(14, 12, 0, 0));
        QCOMPARE(plan.write, write);
        QCOMPARE(plan.remove, remove);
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
        const QList<PedalHistoryEntry> entries = readPedalHistory(folder);
        QList<std::uint32_t> read;
        for (const PedalHistoryEntry& e : entries) {
            QVERIFY2(e.read.backup, qPrintable(e.read.refusal));
            read << (e.read.backup->values[0] >> 13);
        }
        QCOMPARE(read, (QList<std::uint32_t>{700, 512, 640, 512}));
        QCOMPARE(entries.first().taken, utc(14, 12, 5, 0));

        for (int k = 0; k < PedalHistoryLimit + 5; ++k)
            QVERIFY(keepInPedalHistory(folder, state(k), utc(15, 0, k, 0)).kept);
        const QList<PedalHistoryEntry> bounded = readPedalHistory(folder);
        QCOMPARE(bounded.size(), PedalHistoryLimit);
        QCOMPARE(bounded.first().taken, utc(15, 0, PedalHistoryLimit + 4, 0));
        QCOMPARE(bounded.last().taken, utc(15, 0, 5, 0));
    }
};

QTEST_APPLESS_MAIN(TestPedalHistory)
#include "tst_pedalhistory.moc"
