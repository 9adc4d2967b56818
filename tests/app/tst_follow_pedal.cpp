// Settings > "Follow the Pedal": the pedal read once a second while the editor is idle, what was
// turned on it moving the dials, and the history kept only once the pedal holds still.

#include "SettingsSession.h"
#include "backup/BackupController.h"
#include "backup/PedalHistory.h"
#include "connection/PedalFollower.h"
#include "device/PedalProtocol.h"
#include "parameters/PlayerValues.h"
#include "presets/PresetController.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QDir>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

const int InputLevel = *parameterIndexByName(QStringLiteral("Input Level"));

// Input Level's device value for a level as the player reads it.
std::uint32_t level(int playerLevel)
{
    QString why;
    return *deviceValueOfText(InputLevel, QString::number(playerLevel), &why);
}

// The connected pedal, read once by a Request: what following starts from.
struct Following : Session {
    Following()
    {
        request();
        sent();
    }
    PedalFollower& follower() { return e.main().follower(); }
    // A second passes with nothing done, then the follower looks.
    bool secondLater()
    {
        e.pacer.clock += PedalFollower::IntervalMs;
        return follower().tick();
    }
    // How many device-information requests the pedal got since the last look, and whether it got
    // anything else.
    int requests(bool* onlyRequests = nullptr)
    {
        int count = 0;
        bool only = true;
        for (const QString& m : sent()) {
            // The request's type byte and a zero.
            if (m == QStringLiteral("%1").arg(PedalProtocol::DeviceInformationRequest, 2, 16,
                                              QLatin1Char('0')) +
                         QStringLiteral("00"))
                ++count;
            else
                only = false;
        }
        if (onlyRequests)
            *onlyRequests = only;
        return count;
    }
    int historyFiles()
    {
        return int(QDir(pedalHistoryFolder(e.documents.path()))
                       .entryList({QStringLiteral("*.json")}, QDir::Files)
                       .size());
    }
    QString status() { return e.main().statusLine().text(); }
};

} // namespace

class TestFollowPedal : public QObject {
    Q_OBJECT
private slots:
    void knobTurnedOnThePedalReachesTheDial()
    {
        Following f;
        f.pedal().turnKnob(InputLevel, level(852));
        QVERIFY(f.secondLater());
        f.pedal().turnKnob(InputLevel, level(256));
        const int angleBefore = f.s().dialInputLevel->angle();
        QVERIFY(f.secondLater());

        // No Request was made: the dial shows what the pedal's knob was turned to, and the status
        // line names it, from what the dial showed before.
        QCOMPARE(f.e.parameters.value(InputLevel), level(256));
        QVERIFY(f.s().dialInputLevel->angle() != angleBefore);
        // The whole news is the tooltip's first line; the line itself says as much of it as the
        // designed label holds whole.
        const QString whole = QStringLiteral("Status: Pedal: Input Level 852 \u2192 256");
        QCOMPARE(f.e.main().ui().lblStatus->toolTip().section(QLatin1Char('\n'), 0, 0), whole);
        const auto* label = qobject_cast<StatusLabel*>(f.e.main().ui().lblStatus);
        QVERIFY(label->fitsWhole(f.status()));
        QVERIFY2(f.status() == whole ||
                     f.status() == QStringLiteral("Status: Pedal: Input Level 852\u2192256") ||
                     f.status() == QStringLiteral("Status: Pedal: Input Level \u2192 256"),
                 qPrintable(f.status()));
        QVERIFY(f.s().dialMark(f.s().dialInputLevel).isEmpty());
        // Nothing went back to the pedal: it got the two reads and nothing else.
        bool onlyRequests = false;
        QCOMPARE(f.requests(&onlyRequests), 2);
        QVERIFY(onlyRequests);
        QVERIFY(f.e.prompts.messages.isEmpty());
        QVERIFY(f.e.prompts.questions.isEmpty());
    }

    void readThatFindsNothingLeavesNoTrace()
    {
        Following f;
        f.e.main().statusLine().show(QStringLiteral("Input Level 700 sent"));
        const qsizetype logLines = f.e.log.lineCount();
        QVERIFY(f.secondLater());
        QVERIFY(f.secondLater());
        QCOMPARE(f.requests(), 2);
        // The status line keeps the player's news; the log is not filled a line a second.
        QCOMPARE(f.status(), QStringLiteral("Status: Input Level 700 sent"));
        QCOMPARE(f.e.log.lineCount(), logLines);
        QVERIFY(f.e.prompts.questions.isEmpty());
    }

    // Each case sets something up that must keep the follower from reading.
    void noRead_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("item unticked") << "unticked";
        QTest::newRow("a dial held down") << "dial held";
        QTest::newRow("a key pressed within the second") << "key";
        QTest::newRow("a compare") << "compare";
        QTest::newRow("upgrade mode turned on") << "upgrade mode";
        QTest::newRow("bootloader connection") << "bootloader";
        QTest::newRow("a registered check (set-list step)") << "busy check";
        QTest::newRow("no Request yet on this connection") << "not read";
    }
    void noRead()
    {
        QFETCH(QString, what);
        Following f;
        f.pedal().turnKnob(InputLevel, level(300));
        ArcDial* dial = f.s().dialInputLevel;
        if (what == "unticked") {
            QVERIFY(f.e.main().ui().menuFollowPedal->isChecked());
            f.e.main().ui().menuFollowPedal->trigger();
            QVERIFY(!f.follower().following());
        } else if (what == "dial held") {
            QTest::mousePress(dial, Qt::LeftButton, {}, QPoint(10, dial->height() / 2));
            f.e.pacer.clock += 3 * PedalFollower::IntervalMs; // held still, not let go
        } else if (what == "key") {
            f.e.pacer.clock += 5000;
            QTest::keyClick(dial, Qt::Key_Up);
            f.sent();
            // Not within the second after it; from then on, again.
            f.e.pacer.clock += PedalFollower::IdleMs - 1;
            QVERIFY(!f.follower().tick());
            QCOMPARE(f.requests(), 0);
            f.e.pacer.clock += 1;
            QVERIFY(f.follower().tick());
            QCOMPARE(f.requests(), 1);
            return;
        } else if (what == "compare") {
            QVERIFY(f.s().enterDialValue(dial, QStringLiteral("700")));
            f.e.main().presets().compareClick();
            QVERIFY(f.e.main().presets().isComparing());
            f.sent();
        } else if (what == "upgrade mode") {
            f.e.main().ui().menuFirmwareUpgradeMode->trigger();
        } else if (what == "bootloader") {
            f.e.main().ui().menuDisconnect->trigger();
            f.e.main().ui().menuFirmwareUpgradeMode->trigger();
            f.e.main().ui().menuConnect->trigger();
            QCOMPARE(f.e.main().connection().state().link, PedalLink::Bootloader);
            f.sent();
            f.pedal().bootloader().clearRecord();
        } else if (what == "busy check") {
            bool stepRunning = true;
            f.follower().addBusyCheck([&stepRunning] { return stepRunning; });
            QVERIFY(!f.secondLater());
            stepRunning = false;
            // The check is asked each time: once the step has ended, the pedal is read.
            QVERIFY(f.secondLater());
            QCOMPARE(f.requests(), 1);
            return;
        } else if (what == "not read") {
            f.e.main().ui().menuDisconnect->trigger();
            f.e.main().ui().menuConnect->trigger();
            f.sent();
        }
        const std::uint32_t shown = f.e.parameters.value(InputLevel);
        QVERIFY(!f.secondLater());
        QCOMPARE(f.requests(), 0);
        QCOMPARE(f.e.parameters.value(InputLevel), shown);
        if (what == "bootloader")
            QVERIFY(f.pedal().bootloader().frames().isEmpty());
        if (what == "dial held") {
            // Let go: a second later the pedal is read again.
            QTest::mouseRelease(dial, Qt::LeftButton, {}, QPoint(10, dial->height() / 2));
            f.sent();
            QVERIFY(!f.follower().tick()); // the release is input too
            QVERIFY(f.secondLater());
            QCOMPARE(f.requests(), 1);
        }
    }

    void noReadWhileAnExchangeRuns_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::newRow("Request") << "request";
        QTest::newRow("restore") << "restore";
    }
    void noReadWhileAnExchangeRuns()
    {
        QFETCH(QString, exchange);
        Following f;
        int readsDuring = 0;
        // In the middle of every wait the exchange makes, a second has passed and the timer
        // fires.
        f.e.pacer.onIdle = [&f, &readsDuring] {
            f.e.pacer.clock += PedalFollower::IntervalMs;
            readsDuring += f.follower().tick();
        };
        if (exchange == "request") {
            f.request();
        } else {
            DeviceBackup backup = *deviceBackupOf(*f.e.main().connection().information()).backup;
            backup.values[std::size_t(InputLevel)] = level(512);
            f.e.prompts.answers.enqueue(true);
            QVERIFY(f.e.main().backups().restoreBackup(backup, QStringLiteral("a test backup")));
            QVERIFY(f.e.main().backups().isRestoring() == false);
        }
        f.e.pacer.onIdle = {};
        QVERIFY(f.e.pacer.idles > 0);
        QCOMPARE(readsDuring, 0);
    }

    void dialTurnedDuringAReadWins()
    {
        // A value sent while the read waits may be missing from the record it brings: the record
        // does not move the dial back.
        Following f;
        ArcDial* dial = f.s().dialInputLevel;
        f.e.pacer.clock += PedalFollower::IntervalMs;
        bool turned = false;
        f.e.pacer.onIdle = [&] {
            if (turned)
                return;
            turned = true;
            QVERIFY(f.s().enterDialValue(dial, QStringLiteral("900")));
        };
        QVERIFY(f.follower().tick());
        f.e.pacer.onIdle = {};
        QVERIFY(turned);
        QCOMPARE(playerValueText(InputLevel, f.e.parameters.value(InputLevel)),
                 QStringLiteral("900"));
        QVERIFY(!f.status().startsWith(QStringLiteral("Status: Pedal:")));
    }

    void aReadWithoutAnswerIsToldOnceAndFollowingWaitsForARequest()
    {
        Following f;
        f.pedal().faults().noAnswer = true;
        QVERIFY(f.secondLater());
        QCOMPARE(f.e.prompts.messages.size(), 1); // as a Request's silence is told
        QVERIFY(f.status().contains(QStringLiteral("Follow")));
        QCOMPARE(f.requests(), 1);
        QVERIFY(!f.secondLater());
        QVERIFY(!f.secondLater());
        QCOMPARE(f.requests(), 0);
        QCOMPARE(f.e.prompts.messages.size(), 1);
        // The pedal answers again, and a Request reads it: following goes on.
        f.pedal().faults().noAnswer = false;
        f.e.prompts.messages.clear();
        f.request();
        f.sent();
        f.pedal().turnKnob(InputLevel, level(600));
        QVERIFY(f.secondLater());
        QCOMPARE(f.e.parameters.value(InputLevel), level(600));
    }

    void anotherEffectOnThePedalIsLeftToARequest()
    {
        Following f;
        const std::uint32_t shown = f.e.parameters.value(InputLevel);
        f.pedal().state().effectNumber = std::uint8_t(f.pedal().state().effectNumber + 1);
        f.pedal().turnKnob(InputLevel, level(999));
        QVERIFY(f.secondLater());
        // The values belong to another effect: the dials stay, and the line says what to do.
        QCOMPARE(f.e.parameters.value(InputLevel), shown);
        QVERIFY2(f.status().contains(QStringLiteral("effect")), qPrintable(f.status()));
        QVERIFY(!f.secondLater());
    }

    void historyOnlyOnceThePedalHoldsStill()
    {
        Following f;
        QCOMPARE(f.historyFiles(), 1); // the Request's
        // The knob is turned over three seconds, then left.
        for (const int value : {300, 400, 500}) {
            f.pedal().turnKnob(InputLevel, level(value));
            QVERIFY(f.secondLater());
        }
        QCOMPARE(f.historyFiles(), 1);
        // 500 was first read at the last read: it is kept at the read five seconds after.
        for (int s = 1; s < 5; ++s) {
            QVERIFY(f.secondLater());
            QCOMPARE(f.historyFiles(), 1);
        }
        QVERIFY(f.secondLater());
        QCOMPARE(f.historyFiles(), 2);
        const QList<PedalHistoryEntry> kept =
            readPedalHistory(pedalHistoryFolder(f.e.documents.path()));
        QCOMPARE(kept.first().read.backup->values[std::size_t(InputLevel)], level(500));
        // Held on and on, it is not kept again.
        for (int s = 0; s < 8; ++s)
            QVERIFY(f.secondLater());
        QCOMPARE(f.historyFiles(), 2);
        // Turned back to what the Request read and held: kept, as it differs from the newest.
        f.pedal().turnKnob(InputLevel, kept.last().read.backup->values[std::size_t(InputLevel)]);
        for (int s = 0; s < 6; ++s)
            QVERIFY(f.secondLater());
        QCOMPARE(f.historyFiles(), 3);
    }

    void choiceIsRemembered()
    {
        QTemporaryDir documents;
        QVERIFY(PedalFollower::savedChoice(documents.path()));
        {
            Following f;
            QAction* item = f.e.main().ui().menuFollowPedal;
            QCOMPARE(withoutMnemonic(item->text()), QStringLiteral("Follow the Pedal"));
            QVERIFY(item->isCheckable());
            QVERIFY(item->isChecked());
            item->trigger();
            QVERIFY(!PedalFollower::savedChoice(f.e.documents.path()));
            item->trigger();
            QVERIFY(PedalFollower::savedChoice(f.e.documents.path()));
            item->trigger();
        }
    }
};

QTEST_MAIN(TestFollowPedal)
#include "tst_follow_pedal.moc"
