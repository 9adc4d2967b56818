#include "DeviceControls.h"
#include "EditorFixture.h"
#include "backup/DeviceBackup.h"
#include "connection/KeptBackup.h"
#include "context/ErrorHandler.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "notecut/NoteTrackingFilterWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "widgets/ArcDial.h"
#include "widgets/WrapButton.h"

#include "firmware/BootloaderProtocol.h"
#include "widgets/MenuMnemonics.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <QTest>
#include <QTimer>

using namespace gravoc;
using test::deviceControls;
using test::EditorFixture;

namespace {

const FtDeviceEntry PedalA{"GVA001", "FT230X Basic UART"};
const FtDeviceEntry PedalB{"GVB002", "Gravoc MK3 Bass"};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Scan, Connect, Disconnect, Start Upgrade | Upload, Request, Open FX, Assign, Save, Footswitch,
// chk
const QString NotConnected = QStringLiteral("1100 0000001");
const QString Connected = QStringLiteral("0010 1110000");

} // namespace

class TestConnectionWindow : public QObject {
    Q_OBJECT

private slots:
    void startUpListsTheDevices_data()
    {
        QTest::addColumn<QList<FtDeviceEntry>>("devices");
        QTest::addColumn<QString>("serialItem");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << QList<FtDeviceEntry>{} << "Serial Number: "
                              << "No device found";
        QTest::newRow("the bridge's own description")
            << QList<FtDeviceEntry>{PedalA} << "Serial Number: GVA001"
            << "Gravoc MK3";
        QTest::newRow("two: serials run together, the last one's name")
            << QList<FtDeviceEntry>{PedalA, PedalB} << "Serial Number: GVA001GVB002"
            << "Gravoc MK3 Bass";
    }
    void startUpListsTheDevices()
    {
        QFETCH(QList<FtDeviceEntry>, devices);
        QFETCH(QString, serialItem);
        QFETCH(QString, name);
        EditorFixture e(devices);
        QCOMPARE(withoutMnemonic(e.main().ui().menuSerialNumber->text()), serialItem);
        QCOMPARE(e.main().ui().lblDeviceName->text(), name);
        QCOMPARE(deviceControls(e.main()), NotConnected);
        QVERIFY(e.log.lines().isEmpty());
        QCOMPARE(e.link.uart().uartBaudRate, 115200u);
    }

    void scan_data()
    {
        QTest::addColumn<QList<FtDeviceEntry>>("devices");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << QList<FtDeviceEntry>{} << QStringList{"No device found"}
                              << QStringList{"FT device count: 0"} << "No device found";
        QTest::newRow("one") << QList<FtDeviceEntry>{PedalA}
                             << QStringList{"FT230X Basic UART found, click Connect"}
                             << QStringList{"FT device count: 1", "FT_Device_String: GVA001"}
                             << "FT230X Basic UART";
        QTest::newRow("two") << QList<FtDeviceEntry>{PedalA, PedalB}
                             << QStringList{"FT230X Basic UART found, click Connect",
                                            "Gravoc MK3 Bass found, click Connect"}
                             << QStringList{"FT device count: 2", "FT_Device_String: GVA001",
                                            "FT_Device_String: GVB002"}
                             << "Gravoc MK3 Bass";
    }
    void scan()
    {
        QFETCH(QList<FtDeviceEntry>, devices);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, log);
        QFETCH(QString, name);
        EditorFixture e;
        for (const FtDeviceEntry& d : devices) // plugged in after the start
            e.driver.addDevice(d.serialNumber, d.description);
        e.main().ui().menuScan->trigger();
        QCOMPARE(e.prompts.messages, messages);
        QCOMPARE(e.log.lines(), log);
        QCOMPARE(e.main().ui().lblDeviceName->text(), name);
        QCOMPARE(withoutMnemonic(e.main().ui().menuSerialNumber->text()),
                 QStringLiteral("Serial Number: "));
        QCOMPARE(deviceControls(e.main()), NotConnected);
        if (!devices.isEmpty()) { // Connect opens the last device listed
            e.main().ui().menuConnect->trigger();
            QCOMPARE(e.driver.openSerialNumber(), devices.last().serialNumber);
        }
    }

    void connectDisconnectConnect()
    {
        EditorFixture e({PedalA});
        TformMain& m = e.main();
        m.ui().menuConnect->trigger();
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3 connected"));
        QCOMPARE(deviceControls(m), Connected);
        QVERIFY(e.connection.isConnected);
        QVERIFY(e.windows->formFXsettings->dialInputLevel->isEnabled());
        QCOMPARE(e.driver.baudRate(), 115200u);
        QCOMPARE(e.driver.wordLength(), 8);
        QCOMPARE(e.driver.stopBits(), 0);
        QCOMPARE(e.driver.parity(), 0);
        QCOMPARE(e.log.lines().at(0), QStringLiteral("serial number: GVA001"));
        QVERIFY(QRegularExpression(QStringLiteral("^FT_HANDLE: 0x[0-9A-F]{16}$"))
                    .match(e.log.lines().at(1))
                    .hasMatch());
        QCOMPARE(e.log.lines().at(2), QStringLiteral("baud rate = 115200"));

        m.ui().menuDisconnect->trigger();
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3"));
        QCOMPARE(deviceControls(m), QStringLiteral("1100 0000000"));
        QVERIFY(!e.connection.isConnected);
        QVERIFY(!e.windows->formFXsettings->dialInputLevel->isEnabled());

        m.ui().menuConnect->trigger();
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3 connected"));
        QVERIFY(e.prompts.messages.isEmpty());
    }

    // However often the pedal is connected again, the label holds its name, one blank and
    // "connected"; disconnected, the name alone.
    void reconnectsKeepOneBlank_data()
    {
        QTest::addColumn<QList<FtDeviceEntry>>("devices");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("scanFirst");
        QTest::newRow("the bridge's own description")
            << QList<FtDeviceEntry>{PedalA} << "Gravoc MK3" << false;
        QTest::newRow("a description with blanks of its own")
            << QList<FtDeviceEntry>{PedalB} << "Gravoc MK3 Bass" << false;
        QTest::newRow("named by a scan")
            << QList<FtDeviceEntry>{PedalA} << "FT230X Basic UART" << true;
    }
    void reconnectsKeepOneBlank()
    {
        QFETCH(QList<FtDeviceEntry>, devices);
        QFETCH(QString, name);
        QFETCH(bool, scanFirst);
        EditorFixture e(devices);
        TformMain& m = e.main();
        if (scanFirst)
            m.ui().menuScan->trigger();
        QCOMPARE(m.ui().lblDeviceName->text(), name);
        for (int round = 1; round <= 5; ++round) {
            m.ui().menuConnect->trigger();
            QVERIFY2(e.connection.isConnected, qPrintable(QString::number(round)));
            QCOMPARE(m.ui().lblDeviceName->text(), name + QStringLiteral(" connected"));
            m.ui().menuDisconnect->trigger();
            QVERIFY(!e.connection.isConnected);
            QCOMPARE(m.ui().lblDeviceName->text(), name);
        }
    }

    void failedOpenOrCloseChangesNothing()
    {
        EditorFixture e({PedalA});
        TformMain& m = e.main();
        e.driver.failNext(SimulatedDriver::Call::Open, FT_DEVICE_NOT_OPENED);
        m.ui().menuConnect->trigger();
        QCOMPARE(e.prompts.messages,
                 QStringList{"Open_USB_Device_By_Serial_Number - Device not opened..."});
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3"));
        QCOMPARE(deviceControls(m), NotConnected);
        QVERIFY(!e.connection.isConnected);

        m.ui().menuConnect->trigger();
        e.driver.failNext(SimulatedDriver::Call::Close, FT_IO_ERROR);
        m.ui().menuDisconnect->trigger();
        QCOMPARE(e.prompts.messages.last(), QStringLiteral("FT_Close - General IO error..."));
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3 connected"));
        QCOMPARE(deviceControls(m), Connected);
        QVERIFY(e.connection.isConnected);
    }

    void connectInUpgradeMode_data()
    {
        QTest::addColumn<int>("answer"); // -1: the bootloader stays silent
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("controls");
        QTest::newRow("acknowledge") << 0x79
                                     << "Connection to bootloader succeeded, ready for firmware "
                                        "upgrade"
                                     << "0011 0010000";
        QTest::newRow("refusal") << 0x1F << "Connection to bootloader failed" << Connected;
        QTest::newRow("silence") << -1
                                 << "No answer from the pedal to the bootloader synchronisation "
                                    "within 2 seconds."
                                 << Connected;
    }
    void connectInUpgradeMode()
    {
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QString, controls);
        EditorFixture e({PedalA});
        TformMain& m = e.main();
        m.ui().menuFirmwareUpgradeMode->trigger();
        QVERIFY(e.connection.firmwareUpgradeMode);
        QVERIFY(m.ui().menuFirmwareUpgradeMode->isChecked());
        PedalSimulator& pedal = e.pedal(PedalA.serialNumber);
        if (answer == 0x1F)
            pedal.bootloader().faults().nackAtFrame = 0; // the synchronisation byte
        else if (answer < 0)
            pedal.faults().noAnswer = true;
        m.ui().menuConnect->trigger();
        // The synchronisation byte, confirmed with Get (0x00 0xFF). Unconfirmed, the bootloader
        // may be out of step: the invalid command 0xFF 0x00 goes out until it refuses one, within
        // its bound. A silence gets a second synchronisation byte first, which a bootloader
        // synchronised before refuses. A pedal that never answers as it should is told to be
        // switched off and on into its bootloader, in one message.
        const QByteArray received = pedal.received();
        const QByteArray sent = answer < 0 ? bytes({0x7F, 0x7F}) : bytes({0x7F, 0x00, 0xFF});
        QCOMPARE(received.left(sent.size()), sent);
        if (answer == 0x79) {
            QCOMPARE(received.size(), sent.size());
            QCOMPARE(e.prompts.messages, QStringList{message});
        } else {
            const qsizetype pairs = (received.size() - sent.size()) / 2;
            QVERIFY(pairs > 0);
            QCOMPARE(received.mid(sent.size()), QByteArray("\xFF\x00", 2).repeated(pairs));
            QCOMPARE(e.prompts.messages.size(), 1);
            QVERIFY2(e.prompts.messages.first().startsWith(message + QStringLiteral("\n\n")),
                     qPrintable(e.prompts.messages.first()));
            QVERIFY(e.prompts.messages.first().contains(
                QStringLiteral("Switch the pedal off and on into its bootloader")));
            QVERIFY(e.log.lines().contains(QStringLiteral("received Byte: ") +
                                           QString::number(answer, 16).toUpper()) ||
                    answer < 0);
            // The quiet line, the bounds of the two synchronisation bytes for a silence (of Get
            // after a refusal), then the resynchronisation's.
            const double waited = BootloaderProtocol::SyncQuietMs +
                                  (answer < 0 ? BootloaderProtocol::SyncAnswerMs : 0) +
                                  BootloaderProtocol::AckTimeoutMs +
                                  BootloaderProtocol::ResyncBoundMs;
            QVERIFY2(e.pacer.clock >= waited && e.pacer.clock < waited + 2000,
                     qPrintable(QString::number(e.pacer.clock)));
        }
        QCOMPARE(deviceControls(m), controls);
    }

    void requestShowsTheFirmwareVersionAndEnablesTheSettingsButtons()
    {
        EditorFixture e({PedalA});
        TformMain& m = e.main();
        e.pedal(PedalA.serialNumber).state().firmwareVersion = 18;
        m.ui().menuConnect->trigger();
        m.ui().btnRequest->click();
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: 12"));
        QCOMPARE(deviceControls(m), QStringLiteral("0010 1111110"));

        // A short record changes nothing, connected again or not.
        e.pedal(PedalA.serialNumber).state().firmwareVersion = 19;
        e.pedal(PedalA.serialNumber).faults().recordFields = 10;
        m.ui().btnRequest->click();
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: 12"));
        QCOMPARE(e.prompts.messages.size(), 1);
        m.ui().menuDisconnect->trigger();
        m.ui().menuConnect->trigger();
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: "));
        m.ui().btnRequest->click();
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: "));
        QCOMPARE(deviceControls(m), Connected);
        QCOMPARE(e.prompts.messages.size(), 2);
    }

    // The offer to finish an upgrade the pedal was left in, answered Yes, when the editor
    // carries more than one firmware: the bootloader is connected and the firmware window opens
    // for the player's choice, and nothing more goes to the pedal until they start the upgrade.
    void aLeftUpgradeWithSeveralFirmwaresWaitsForTheChoice()
    {
        EditorFixture e({PedalA});
        TformMain& m = e.main();
        TformFirmwareUpgrade& w = *e.windows->formFirmwareUpgrade;
        w.cmbFirmwareChoose->addItem(QStringLiteral("Firmware_3"));
        PedalSimulator& pedal = e.pedal(PedalA.serialNumber);
        m.ui().menuConnect->trigger();
        pedal.receive(QByteArray(1, char(0x7F))); // the upgrade that was left
        e.prompts.answers.enqueue(true);
        m.ui().btnRequest->click();
        QCOMPARE(e.prompts.questions.size(), 1);
        QVERIFY(e.prompts.messages.isEmpty());
        QVERIFY(e.connection.firmwareUpgradeMode);
        QVERIFY(m.ui().menuFirmwareUpgradeMode->isChecked());
        QVERIFY(m.ui().menuStartFirmwareUpgrade->isEnabled());
        QVERIFY(w.isVisible());
        QCOMPARE(w.cmbFirmwareChoose->currentIndex(), -1);
        QVERIFY(w.btnUpgradeFirmware->isEnabled());
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Choose the firmware"));
        // The request, then the synchronisation confirmed with Get: no erase, no write.
        QCOMPARE(pedal.bootloader().eraseCount(), 0);
        QCOMPARE(pedal.bootloader().frames().last(), QByteArray::fromHex("00FF"));
    }

    void aNonDecimalRecordIsRefusedAndChangesNothing()
    {
        EditorFixture e({PedalA});
        TformMain& m = e.main();
        m.ui().menuConnect->trigger();
        e.pedal(PedalA.serialNumber).faults().garbage = "1\r\n;\r\n";
        m.ui().btnRequest->click();
        QCOMPARE(e.prompts.messages,
                 QStringList{"The pedal's device information was incomplete: byte 4 of the answer "
                             "(3B) is neither a digit, CR nor LF. Nothing was changed."});
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: "));
        QCOMPARE(deviceControls(m), Connected);
        QVERIFY(!e.connection.isBusy());
    }

    // When the pedal goes, by Disconnect or by its cable, what it said goes with it: the note-cut
    // window closes as the firmware window does, the status line says what happened, the firmware
    // label reads as designed, and nothing of it shows when another pedal is connected.
    void goingOffLineTakesThePedalsWordsAndWindowsAway_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("Disconnect") << false;
        QTest::newRow("the cable pulled") << true;
    }
    void goingOffLineTakesThePedalsWordsAndWindowsAway()
    {
        QFETCH(bool, unplug);
        EditorFixture e({PedalA, PedalB});
        TformMain& m = e.main();
        m.ui().menuConnect->trigger(); // the last listed: PedalB
        QCOMPARE(e.driver.openSerialNumber(), PedalB.serialNumber);
        e.effects.selectedEffectName = QStringLiteral("Gravoc MK3 0004");
        e.prompts.answers.enqueue(true);
        m.ui().btnUpload->click();
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Upload successful"));
        m.ui().btnRequest->click();
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: 12"));
        m.ui().menuNoteCut->trigger();
        QVERIFY(e.windows->formNoteTrackingFilter->isVisible());
        // An upload that ended early leaves its timer running.
        m.ui().UploadCheckTimer->start();

        if (unplug) {
            e.driver.unplugDevice(PedalB.serialNumber);
            QTRY_VERIFY(!e.connection.isConnected);
        } else {
            m.ui().menuDisconnect->trigger();
            QVERIFY(!e.connection.isConnected);
        }
        QVERIFY(!e.windows->formNoteTrackingFilter->isVisible());
        // The status line says what happened, and nothing the pedal said.
        QCOMPARE(m.ui().lblStatus->text(), unplug ? QStringLiteral("Status: Pedal unplugged")
                                                  : QStringLiteral("Status: Disconnected"));
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: "));
        QVERIFY(!m.ui().UploadCheckTimer->isActive());

        // Another pedal connected: the labels still have nothing to say until it speaks.
        e.connection.deviceSerialNumber = QString::fromLatin1(PedalA.serialNumber);
        m.ui().menuConnect->trigger();
        QCOMPARE(e.driver.openSerialNumber(), PedalA.serialNumber);
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Connected"));
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: "));
    }

    void midiChannel_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("hex");
        QTest::newRow("OMNI") << "OMNI"
                              << "0700";
        QTest::newRow("9") << "9"
                           << "0709";
        QTest::newRow("10") << "10"
                            << "070A";
        QTest::newRow("16") << "16"
                            << "0710";
    }
    void midiChannel()
    {
        QFETCH(QString, item);
        QFETCH(QString, hex);
        EditorFixture e({PedalA});
        QCOMPARE(e.main().ui().menuMIDIchannel->actions().size(), 17);
        e.main().ui().menuConnect->trigger();
        const qsizetype before = e.log.lineCount();
        e.midiItem(item)->trigger();
        e.midiItem(item)->trigger();
        const QByteArray message = QByteArray::fromHex(hex.toLatin1());
        QCOMPARE(e.pedal(PedalA.serialNumber).messages(), QList<QByteArray>({message, message}));
        QCOMPARE(e.log.lines().mid(before, 2), QStringList({"Midi channel: " + item, hex}));
    }

    void midiChannelWithNoPedalShowsTheFailedWrite()
    {
        EditorFixture e;
        e.midiItem(QStringLiteral("3"))->trigger();
        QCOMPARE(e.prompts.messages,
                 QStringList{"FT_Write - Invalid handle... No pedal is connected: Connection > "
                             "Connect first."});
    }

    // While a Request waits, every command that talks to the pedal is disabled, the editor shows
    // it is busy, and a handler reached anyway is refused in the log; afterwards all comes back.
    void aWaitDisablesEveryCommandAndShowsItIsBusy()
    {
        EditorFixture e({PedalA});
        TformMain& m = e.main();
        m.ui().menuConnect->trigger();
        m.ui().btnRequest->click(); // a full record: the settings buttons are enabled
        PedalSimulator& pedal = e.pedal(PedalA.serialNumber);
        pedal.clearReceived();
        pedal.faults().noAnswer = true;
        const QString before = deviceControls(m);
        QCOMPARE(before, QStringLiteral("0010 1111110"));

        QString during;
        bool midiDuring = true;
        bool waitCursor = false;
        QString statusDuring;
        QTimer::singleShot(0, [&] {
            during = deviceControls(m);
            midiDuring = m.ui().menuMIDI->menuAction()->isEnabled();
            waitCursor = QApplication::overrideCursor() &&
                         QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            statusDuring = m.ui().lblStatus->text();
            // Clicks on disabled commands do nothing; a handler reached in code is refused.
            e.midiItem(QStringLiteral("5"))->trigger();
            m.ui().menuDisconnect->trigger();
            m.ui().btnSaveParameters->click();
            m.connection().menuMIDIchannelsClickItem(e.midiItem(QStringLiteral("5")));
            m.connection().menuDisconnectClick();
        });
        m.ui().btnRequest->click();

        QCOMPARE(during, QStringLiteral("0000 0000000"));
        QVERIFY(!midiDuring);
        QVERIFY(waitCursor);
        QCOMPARE(statusDuring, QStringLiteral("Status: waiting for the pedal..."));
        QCOMPARE(pedal.messages(), QList<QByteArray>{bytes({0x02, 0x00})});
        QVERIFY(e.connection.isConnected);
        QCOMPARE(e.log.lines().count(
                     QStringLiteral("Busy: still waiting for the pedal, the click was ignored")),
                 2);
        QCOMPARE(deviceControls(m), before);
        QVERIFY(m.ui().menuMIDI->menuAction()->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        // The waiting text goes; the line says how the request ended (the refused clicks say
        // nothing there: the wait had the line).
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Request failed: no answer"));
    }

    // A handler that changes a command during the wait has the last word once the wait ends.
    void stateGivenDuringTheWaitHoldsAfterIt()
    {
        EditorFixture e({PedalA});
        TformMain& m = e.main();
        e.pedal(PedalA.serialNumber).faults().noAnswer = true;
        m.connection().menuFirmwareUpgradeModeClick();
        m.ui().menuConnect->trigger(); // enables the device buttons, then waits for the bootloader
        QCOMPARE(deviceControls(m), Connected);
        QVERIFY(m.ui().menuFirmwareUpgradeMode->isEnabled());
    }

    // Turning upgrade mode on once the pedal's device information is read keeps a settings
    // backup of it in the editor's folder, and the status line's tooltip says so.
    void upgradeModeKeepsASettingsBackup_data()
    {
        QTest::addColumn<bool>("request");
        QTest::addColumn<QString>("how"); // menu, box
        QTest::addColumn<bool>("folderInTheWay");
        QTest::addColumn<QString>("status");
        QTest::newRow("from the menu")
            << true << "menu" << false << "Status: Disconnect, then Connect";
        QTest::newRow("from the hidden box")
            << true << "box" << false << "Status: Disconnect, then Connect";
        QTest::newRow("nothing read: nothing kept")
            << false << "menu" << false << "Status: Disconnect, then Connect";
        QTest::newRow("the file cannot be written")
            << true << "menu" << true << "Status: No backup; reconnect now";
    }
    void upgradeModeKeepsASettingsBackup()
    {
        QFETCH(bool, request);
        QFETCH(QString, how);
        QFETCH(bool, folderInTheWay);
        QFETCH(QString, status);
        EditorFixture e({PedalA});
        TformMain& m = e.main();
        e.pedal(PedalA.serialNumber).state().firmwareVersion = 0x17;
        m.ui().menuConnect->trigger();
        if (request)
            m.ui().btnRequest->click();
        const QString path = keptBackupPath(e.context.documentsFolder);
        if (folderInTheWay)
            QVERIFY(QDir().mkpath(path));
        if (how == QLatin1String("menu"))
            m.ui().menuFirmwareUpgradeMode->trigger();
        else
            m.ui().chkFirmwareUpgradeMode->setChecked(true);
        QVERIFY(e.connection.firmwareUpgradeMode);
        QVERIFY2(m.ui().lblStatus->text().startsWith(status), qPrintable(m.ui().lblStatus->text()));
        QCOMPARE(e.prompts.messages, QStringList{});
        const bool kept = request && !folderInTheWay;
        QCOMPARE(QFileInfo(path).isFile(), kept);
        // The line gives the next step; its tooltip says what became of the backup.
        QCOMPARE(m.ui().lblStatus->toolTip().contains(QStringLiteral("Settings backup kept")),
                 kept);
        if (!kept)
            return;
        // What gravoc restore takes: the pedal's record as it was read.
        const DeviceBackupResult backup = readDeviceBackupFile(path);
        QVERIFY2(backup.backup, qPrintable(backup.refusal));
        QCOMPARE(int(backup.backup->firmwareVersion), 0x17);
        QVERIFY(e.log.lines().contains(QStringLiteral("Settings backup kept in ") +
                                       QDir::toNativeSeparators(path)));
    }

    // After a completed upgrade the first Request that finds other settings than the kept backup
    // offers, once, to put them back, listing what differs; yes sends them with the core's
    // restore and the pedal's own record shows them.
    void offersTheKeptSettingsAfterAnUpgrade_data()
    {
        QTest::addColumn<bool>("erased"); // the upgrade took the settings with it
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("rangeKept"); // the backup holds a Range the pedal no longer has
        QTest::newRow("put back") << true << true << "Status: Kept settings put back" << false;
        QTest::newRow("declined") << true << false << "Status: Kept settings not put back" << false;
        QTest::newRow("settings survived: nothing asked")
            << false << true << "Status: Values read from the pedal" << false;
        // No message sets Range: it is never offered as a change, and never called put back.
        QTest::newRow("put back, Range lost")
            << true << true << "Status: Put back, except Range" << true;
        QTest::newRow("only Range lost: nothing asked")
            << false << true << "Status: Nothing put back, except Range" << true;
    }
    void offersTheKeptSettingsAfterAnUpgrade()
    {
        QFETCH(bool, erased);
        QFETCH(bool, answer);
        QFETCH(QString, status);
        QFETCH(bool, rangeKept);
        EditorFixture e({PedalA});
        TformMain& m = e.main();
        PedalState& pedal = e.pedal(PedalA.serialNumber).state();
        // A level: the restore sends it whatever the lock says.
        const std::uint16_t level = pedal.parameterAddresses[11];
        pedal.valueByAddress[level] = 640u << 13;
        if (rangeKept)
            pedal.range = 5;
        m.ui().menuConnect->trigger();
        m.ui().btnRequest->click();
        m.ui().menuFirmwareUpgradeMode->trigger(); // keeps the backup
        m.ui().menuFirmwareUpgradeMode->trigger();
        m.connection().firmwareUpgraded();
        // The pedal held Range 5 when the backup was kept; after the upgrade it reports 0.
        pedal.range = 0;
        if (erased)
            pedal.valueByAddress[level] = 0;
        e.prompts.answers.enqueue(answer);
        m.ui().btnRequest->click();
        QCOMPARE(e.prompts.questions.size(), erased ? 1 : 0);
        if (erased) {
            const QString levelName = QString(ParameterSet::info(11).windowName);
            QVERIFY2(e.prompts.questions[0].contains(levelName + QStringLiteral(" 0 \u2192 640")),
                     qPrintable(e.prompts.questions[0]));
            QVERIFY2(!e.prompts.questions[0].contains(QStringLiteral("Range 0 \u2192 5")),
                     qPrintable(e.prompts.questions[0]));
            QCOMPARE(e.prompts.questions[0].contains(QStringLiteral(
                         "Not restored:\nRange (the backup holds 5, the pedal 0): no message sets "
                         "it")),
                     rangeKept);
        }
        QCOMPARE(m.ui().lblStatus->text(), status);
        QCOMPARE(int(DeviceInformation::fromRecord(e.connection.ReplyValues())->fields.values[10]),
                 0); // the pedal still reports Range 0
        QCOMPARE(pedal.valueByAddress[level], erased && !answer ? 0u : 640u << 13);
        // Once: a later Request asks nothing.
        e.prompts.questions.clear();
        pedal.valueByAddress[level] = 5u << 13;
        m.ui().btnRequest->click();
        QCOMPARE(e.prompts.questions, QStringList{});
    }
};

QTEST_MAIN(TestConnectionWindow)
#include "tst_connection_window.moc"
