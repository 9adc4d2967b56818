// What the editor tells the player along the upgrade path: what comes after Upgrade Mode, what
// the firmware window offers when it opens, and one progress over writing and checking.

#include "EditorFixture.h"
#include "connection/KeptBackup.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "firmware/UpgradeProgress.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace gravoc;
using test::EditorFixture;

namespace {

const FtDeviceEntry Pedal{"GVA001", "FT230X Basic UART"};

// The line as the player meets it: whole in its tooltip, and drawn whole in the label's designed
// width and font.
void checkFits(const StatusLabel* label)
{
    QCOMPARE(label->geometry().size(), QSize(174, 17));
    QCOMPARE(label->shownText(), label->text());
    QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
             qPrintable(label->text()));
}

// The text fits the label whole: within its width, in the lines its height holds.
bool fitsWhole(const QLabel* label)
{
    const QRect room = label->contentsRect();
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000),
                                                           Qt::TextWordWrap, label->text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

} // namespace

class TestUpgradeGuidance : public QObject {
    Q_OBJECT

private slots:
    // Turning Upgrade Mode on says what comes next, at every point of the connection; the editor
    // does not reconnect by itself: nothing reaches the pedal and the connection stays as it was.
    void upgradeModeSaysWhatComesNext_data()
    {
        QTest::addColumn<QString>("before"); // what the player did before ticking Upgrade Mode
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("tooltip"); // a part of the tooltip
        QTest::newRow("not connected") << ""
                                       << "Status: Upgrade Mode on: Connect"
                                       << "Next: Connection > Connect, which starts";
        QTest::newRow("connected, nothing read")
            << "connect"
            << "Status: Disconnect, then Connect"
            << "Next: Connection > Disconnect, then Connection > Connect,";
        QTest::newRow("connected, values read: a backup kept") << "connect read"
                                                               << "Status: Disconnect, then Connect"
                                                               << "Settings backup kept";
        QTest::newRow("connected, values read, the backup cannot be written")
            << "connect read blocked"
            << "Status: No backup; reconnect now"
            << "No settings backup kept: ";
        QTest::newRow("the bootloader connected, Upgrade Mode off and on again")
            << "bootloader"
            << "Status: Upgrade Mode on"
            << "Start Firmware Upgrade";
    }
    void upgradeModeSaysWhatComesNext()
    {
        QFETCH(QString, before);
        QFETCH(QString, status);
        QFETCH(QString, tooltip);
        EditorFixture e{{Pedal}};
        TformMain& m = e.main();
        if (before.startsWith(QLatin1String("connect")))
            m.ui().menuConnect->trigger();
        if (before.contains(QLatin1String("read")))
            m.ui().btnRequest->click();
        if (before.contains(QLatin1String("blocked")))
            QVERIFY(QDir().mkpath(keptBackupPath(e.context.documentsFolder)));
        if (before == QLatin1String("bootloader")) {
            m.ui().menuFirmwareUpgradeMode->trigger();
            m.ui().menuConnect->trigger();
            QVERIFY(m.ui().menuStartFirmwareUpgrade->isEnabled());
            m.ui().menuFirmwareUpgradeMode->trigger();
            QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Upgrade Mode off"));
            QVERIFY(
                m.ui().lblStatus->toolTip().contains(QStringLiteral("stays in its bootloader")));
        }
        const bool connected = e.connection.isConnected;
        const bool requestOn = m.ui().btnRequest->isEnabled();
        e.pedal(Pedal.serialNumber).clearReceived();

        m.ui().menuFirmwareUpgradeMode->trigger();

        QVERIFY(e.connection.firmwareUpgradeMode);
        QCOMPARE(m.ui().lblStatus->text(), status);
        checkFits(m.ui().lblStatus);
        QVERIFY2(m.ui().lblStatus->toolTip().startsWith(status + QLatin1Char('\n')),
                 qPrintable(m.ui().lblStatus->toolTip()));
        QVERIFY2(m.ui().lblStatus->toolTip().contains(tooltip),
                 qPrintable(m.ui().lblStatus->toolTip()));
        // Nothing happened by itself.
        QVERIFY(e.pedal(Pedal.serialNumber).received().isEmpty());
        QCOMPARE(e.connection.isConnected, connected);
        QCOMPARE(m.ui().btnRequest->isEnabled(), requestOn);
        QVERIFY(e.prompts.messages.isEmpty() || before == QLatin1String("bootloader"));
    }

    // The window is wide enough for its title beside the title bar's buttons and high enough for
    // the line under the bar; its designed controls keep their places. When it opens, the only
    // firmware carried is chosen (and logged); with several the line says what to choose.
    void theWindowFitsItsTitleAndOffersTheFirmware_data()
    {
        QTest::addColumn<QStringList>("extra"); // images carried beside Firmware_2
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("says");
        QTest::newRow("one image: chosen")
            << QStringList{} << 0 << "Firmware_2 chosen.\nUpgrade Firmware writes it to the pedal.";
        QTest::newRow("two images: the player chooses")
            << QStringList{"Firmware_3"} << -1 << "Choose the firmware to write in the list above.";
    }
    void theWindowFitsItsTitleAndOffersTheFirmware()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, chosen);
        QFETCH(QString, says);
        EditorFixture e{{Pedal}};
        TformMain& m = e.main();
        TformFirmwareUpgrade& w = *e.windows->formFirmwareUpgrade;
        w.cmbFirmwareChoose->addItems(extra);
        m.ui().menuFirmwareUpgradeMode->trigger();
        m.ui().menuConnect->trigger();
        e.log.clear();
        m.ui().menuStartFirmwareUpgrade->trigger();
        QVERIFY(w.isVisible());

        const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
        QVERIFY2(w.width() >= title.horizontalAdvance(w.windowTitle()) +
                                  TformFirmwareUpgrade::TitleBarReserve,
                 qPrintable(QString::number(w.width())));
        QVERIFY(w.width() >= 196 && w.height() >= 141);
        QCOMPARE(w.cmbFirmwareChoose->geometry(), QRect(8, 8, 179, 32));
        QCOMPARE(w.btnUpgradeFirmware->geometry(), QRect(8, 48, 179, 33));
        QCOMPARE(w.ProgressBar1->geometry(), QRect(8, 94, 179, 35));
        // The added line: under the bar, inside the window, its text whole.
        const QRect line = w.lblUpgradeState->geometry();
        QVERIFY(line.top() > w.ProgressBar1->geometry().bottom());
        QVERIFY(w.rect().contains(line));
        QCOMPARE(w.cmbFirmwareChoose->currentIndex(), chosen);
        QCOMPARE(w.lblUpgradeState->text(), says);
        QVERIFY2(fitsWhole(w.lblUpgradeState), qPrintable(w.lblUpgradeState->text()));
        if (chosen < 0) {
            QCOMPARE(w.cmbFirmwareChoose->placeholderText(), QStringLiteral("Choose the firmware"));
            QVERIFY(e.log.lines().isEmpty());
            w.cmbFirmwareChoose->setCurrentIndex(1);
            QCOMPARE(
                w.lblUpgradeState->text(),
                QStringLiteral("Firmware_3 chosen.\nUpgrade Firmware writes it to the pedal."));
            return;
        }
        QCOMPARE(e.log.lines(), QStringList({"Firmware Version: 2", "Firmware_2"}));
        QCOMPARE(w.upgrade().firmwareResourceName, QStringLiteral("Firmware_2"));
        // Chosen, the upgrade runs at the first press.
        e.prompts.messages.clear();
        w.btnUpgradeFirmware->click();
        QCOMPARE(e.prompts.messages,
                 QStringList{"Firmware Upgrade Complete, device will now restart"});
    }

    // One bar over the whole upgrade: it never steps back, its text names the phase, the phases
    // come in order, and the window's line tells the time left, which is about right.
    void oneProgressOverTheWholeUpgrade_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QStringList>("phases");
        const QStringList checked{"Erasing %p%", "Writing %p%", "Checking %p%", "Starting %p%",
                                  "Upgraded %p%"};
        QTest::newRow("paced, with the check") << true << false << checked;
        QTest::newRow("fast, with the check") << true << true << checked;
        QTest::newRow("paced, no check")
            << false << false
            << QStringList{"Erasing %p%", "Writing %p%", "Starting %p%", "Upgraded %p%"};
    }
    void oneProgressOverTheWholeUpgrade()
    {
        QFETCH(bool, verify);
        QFETCH(bool, fast);
        QFETCH(QStringList, phases);
        EditorFixture e{{Pedal}};
        // The line's own pace: the check is paced by the answers alone, and only the wire time
        // of its frames and of the answers tells how long it takes.
        e.pedal(Pedal.serialNumber).faults().wireSpeed = true;
        TformMain& m = e.main();
        TformFirmwareUpgrade& w = *e.windows->formFirmwareUpgrade;
        FirmwareUpgrade& upgrade = e.context.pedal().firmwareUpgrade();
        upgrade.verify = verify;
        upgrade.fast = fast;
        m.ui().menuFirmwareUpgradeMode->trigger();
        m.ui().menuConnect->trigger();
        m.ui().menuStartFirmwareUpgrade->trigger();
        // What the window uses, watched on its own: the time it gave, and when.
        UpgradeProgress progress(upgrade, e.pacer);
        struct Told {
            double atMs;
            qint64 leftMs;
            UpgradePhase phase;
        };
        QList<Told> told;
        QStringList formats;
        QList<int> values;
        int timeShown = 0;
        const auto look = [&] {
            QProgressBar* bar = w.ProgressBar1;
            if (formats.isEmpty() || formats.last() != bar->format())
                formats << bar->format();
            values << bar->value();
            if (w.lblUpgradeState->text().contains(QStringLiteral(" s left")))
                ++timeShown;
            if (const std::optional<qint64> left = progress.msLeft())
                told.append({e.pacer.nowMs(), *left, progress.phase()});
        };
        e.pacer.onIdle = look;
        connect(w.ProgressBar1, &QProgressBar::valueChanged, this, look);
        // The window's own follows the upgrade first: the bar has moved when this one says so.
        connect(&progress, &UpgradeProgress::changed, this, look);
        e.prompts.messages.clear();
        w.btnUpgradeFirmware->click();
        e.pacer.onIdle = nullptr;
        look();
        QCOMPARE(e.prompts.messages,
                 QStringList{"Firmware Upgrade Complete, device will now restart"});
        const double endMs = e.pacer.nowMs();

        QCOMPARE(formats.join(QLatin1Char(',')), phases.join(QLatin1Char(',')));
        for (int i = 1; i < values.size(); ++i)
            QVERIFY2(values[i] >= values[i - 1],
                     qPrintable(QStringLiteral("%1 after %2").arg(values[i]).arg(values[i - 1])));
        QCOMPARE(values.last(), UpgradeProgress::Range);
        QVERIFY(timeShown > 0);
        // Once a fifth of the run is past, the time it tells is within a factor of two of the
        // time the upgrade took from there (the check is told from the writing's pace before it
        // starts).
        int judged = 0;
        for (const Told& t : told) {
            const double actual = endMs - t.atMs;
            if (actual <= 0 || (t.phase == UpgradePhase::Writing && t.atMs < endMs / 5))
                continue;
            ++judged;
            QVERIFY2(
                t.leftMs <= 2 * actual && t.leftMs >= actual / 2,
                qPrintable(QStringLiteral("told %1 ms, took %2 ms").arg(t.leftMs).arg(actual)));
        }
        QVERIFY(judged > 0);
    }
};

QTEST_MAIN(TestUpgradeGuidance)
#include "tst_upgrade_guidance.moc"
