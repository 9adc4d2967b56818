#include "EditorFixture.h"
#include "firmware/FirmwareUpgradeWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace gravoc;
using test::EditorFixture;

namespace {

const FtDeviceEntry Pedal{"GVA001", "FT230X Basic UART"};

// The editor with the pedal connected in upgrade mode, its bootloader answering.
struct UpgradeSession {
    UpgradeSession()
    {
        e.main().menuFirmwareUpgradeMode->trigger();
        e.main().menuConnect->trigger();
    }
    TformFirmwareUpgrade& window() { return *e.windows->formFirmwareUpgrade; }
    PedalSimulator& pedal() { return e.pedal(Pedal.serialNumber); }
    void choose() { window().cmbFirmwareChoose->setCurrentIndex(0); }

    EditorFixture e{{Pedal}};
};

} // namespace

class TestFirmwareWindow : public QObject {
    Q_OBJECT

private slots:
    void theDesignedWindow()
    {
        EditorFixture e;
        TformFirmwareUpgrade& w = *e.windows->formFirmwareUpgrade;
        QCOMPARE(w.windowTitle(), QStringLiteral("Firmware Upgrade"));
        QCOMPARE(w.size(), QSize(196, 141));
        QCOMPARE(w.cmbFirmwareChoose->geometry(), QRect(8, 8, 179, 32));
        QCOMPARE(w.cmbFirmwareChoose->count(), 1);
        QCOMPARE(w.cmbFirmwareChoose->itemText(0), QStringLiteral("Firmware_2"));
        QCOMPARE(w.cmbFirmwareChoose->currentIndex(), -1);
        QCOMPARE(w.btnUpgradeFirmware->geometry(), QRect(8, 48, 179, 33));
        QCOMPARE(w.btnUpgradeFirmware->text(), QStringLiteral("Upgrade Firmware"));
        QCOMPARE(w.ProgressBar1->geometry(), QRect(8, 94, 179, 35));
        QVERIFY(!w.isVisible());
    }

    void theMenuShowsTheWindowAndTheModeToggles()
    {
        UpgradeSession s;
        TformMain& m = s.e.main();
        QVERIFY(m.menuStartFirmwareUpgrade->isEnabled());
        QCOMPARE(s.e.prompts.messages,
                 QStringList{"Connection to bootloader succeeded, ready for firmware upgrade"});
        m.menuStartFirmwareUpgrade->trigger();
        QVERIFY(s.window().isVisible());

        EditorFixture e;
        e.main().menuFirmwareUpgradeMode->trigger();
        e.main().menuFirmwareUpgradeMode->trigger();
        QVERIFY(!e.connection.firmwareUpgradeMode);
        QVERIFY(!e.main().menuFirmwareUpgradeMode->isChecked());
        e.main().chkFirmwareUpgradeMode->setChecked(true);
        QVERIFY(e.connection.firmwareUpgradeMode);
    }

    void choosingTheImageLogsItsVersion()
    {
        UpgradeSession s;
        s.e.log.clear();
        s.choose();
        QCOMPARE(s.e.log.lines(), QStringList({"Firmware Version: 2", "Firmware_2"}));
        QCOMPARE(s.window().upgrade().firmwareVersionNumber, 2);
    }

    // Nothing chosen, or the stand-in image on a real device: nothing is sent, and the window
    // stays as it was.
    void refusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("standInAllowed");
        QTest::addColumn<QString>("message");
        QTest::newRow("no image chosen")
            << false << true << "Choose a firmware image in the list first.";
        QTest::newRow("the stand-in on a real device")
            << true << false << QString::fromLatin1(TformFirmwareUpgrade::StandInRefusal);
    }
    void refusedBeforeAnythingIsSent()
    {
        QFETCH(bool, choose);
        QFETCH(bool, standInAllowed);
        QFETCH(QString, message);
        UpgradeSession s;
        s.e.context.standInAllowed = standInAllowed;
        s.e.main().menuStartFirmwareUpgrade->trigger();
        if (choose)
            s.choose();
        s.pedal().clearReceived();
        s.e.prompts.messages.clear();
        s.window().btnUpgradeFirmware->click();
        QCOMPARE(s.e.prompts.messages, QStringList{message});
        QVERIFY(s.pedal().received().isEmpty());
        QVERIFY(s.window().isVisible());
        QVERIFY(s.window().btnUpgradeFirmware->isEnabled());
        QVERIFY(s.e.connection.firmwareUpgradeMode);
    }
};

QTEST_MAIN(TestFirmwareWindow)
#include "tst_firmware_window.moc"
