// What the editor tells the player along the upgrade path: what comes after Upgrade Mode, what
// the firmware window offers when it opens, and one progress over writing and checking.

#include "EditorFixture.h"
#include "connection/KeptBackup.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QDir>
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
};

QTEST_MAIN(TestUpgradeGuidance)
#include "tst_upgrade_guidance.moc"
