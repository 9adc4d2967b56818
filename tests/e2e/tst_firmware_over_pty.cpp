// The simulated pedal's bootloader over a real line. gravoc-pedal-sim serves the pedal on a
// pseudo-terminal. First stm32flash, the reference host of the serial bootloader and no part of
// this project, writes, verifies and starts the editor's firmware image through it; then the
// editor's own upgrade procedure does the same through the serial driver. Each time the flash the
// tool dumps on its way out must hold exactly what was written.

#include "PedalSimProcess.h"
#include "RecordingPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceInformation.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "device/SerialPortDriver.h"
#include "firmware/FirmwareUpgrade.h"
#include "pedal/BootloaderSimulator.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;

namespace {

constexpr int HeldImageSize = 52496;
constexpr int HeldVersion = 2;
constexpr int Stm32flashTimeoutMs = 90'000;
constexpr qsizetype MarkerOffset = 0x1FC00;

// The editor's own side of the link, on the serial driver, as main() assembles it for --port.
struct Editor {
    explicit Editor(const QString& port) : driver(QStringList{port}) {}
    SerialPortDriver driver;
    test::RecordingPrompts prompts;
    DebugLog log;
    RealPacer pacer;
    DeviceLink link{driver, prompts};
    Connection connection{link, log, pacer, prompts};
    FirmwareUpgrade upgrade{link, connection, log, pacer, prompts};

    // Opens the port in upgrade mode and starts the bootloader with its synchronisation byte, as
    // Connect does with Upgrade Mode on; true when the bootloader acknowledged it.
    bool connectToBootloader(const QString& port)
    {
        connection.SetUartDefaults();
        connection.firmwareUpgradeMode = true;
        if (link.Open_USB_Device_By_Serial_Number(port) != FT_OK ||
            link.SetDeviceBaudRate() != FT_OK || link.SetDeviceDataCharacteristics() != FT_OK)
            return false;
        link.TxBuffer()[0] = 0x7F;
        return link.WriteToDevice(1) == 1 && connection.ReadReplyText().text == "79";
    }
};

// The image the editor holds for Firmware_2.
QByteArray heldImage()
{
    Editor e(QString{});
    e.upgrade.FirmwareSelect(QStringLiteral("Firmware_2"));
    e.upgrade.LoadFirmwareImage();
    return e.upgrade.image();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray erasedFlashWith(const QByteArray& image)
{
    QByteArray flash(BootloaderSimulator::FlashSize, char(0xFF));
    return flash.replace(0, image.size(), image);
}

} // namespace

class TestFirmwareOverPty : public QObject {
    Q_OBJECT

private slots:
    void stm32flashWritesVerifiesAndStarts()
    {
        const QString stm32flash = QStandardPaths::findExecutable(QStringLiteral("stm32flash"));
        if (stm32flash.isEmpty())
            QSKIP("stm32flash is not installed (scripts/install-deps.sh installs it)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray image = heldImage();
        QCOMPARE(image.size(), HeldImageSize);
        QFile imageFile(dir.filePath(QStringLiteral("image.bin")));
        QVERIFY(imageFile.open(QIODevice::WriteOnly));
        QCOMPARE(imageFile.write(image), qint64(image.size()));
        imageFile.close();

        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({QStringLiteral("--bootloader"), QStringLiteral("--dump-flash"),
                             dir.filePath("flash")}));

        // The kernel refuses parity on a pseudo-terminal, so the line is 8N1, as the editor's.
        QProcess host;
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(stm32flash, {QStringLiteral("-b"), QStringLiteral("115200"),
                                QStringLiteral("-m"), QStringLiteral("8n1"), QStringLiteral("-w"),
                                imageFile.fileName(), QStringLiteral("-v"), QStringLiteral("-g"),
                                QStringLiteral("0x08000000"), pedal.port()});
        QVERIFY(host.waitForFinished(Stm32flashTimeoutMs));
        const QByteArray said = host.readAll();
        QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0,
                 said.constData());
        QVERIFY2(said.contains("Starting execution at address 0x08000000... done"),
                 said.constData());

        QVERIFY(pedal.stop());
        QVERIFY(readFile(dir.filePath("flash")) == erasedFlashWith(image));
        // It wrote the whole image in blocks, read it back, and sent Go to the flash start.
        const QStringList lines = pedal.lines();
        QVERIFY(lines.contains(QStringLiteral("boot 21DE")));
        QCOMPARE(lines.filter(QStringLiteral("boot 31CE")).size(), HeldImageSize / 256 + 1);
        QVERIFY(lines.filter(QStringLiteral("boot 11EE")).size() >= HeldImageSize / 256);
        QCOMPARE(lines.last(), QStringLiteral("boot 0800000008"));
    }

    // The other side of the read-back: what the reference host reads from the simulated
    // bootloader with Read Memory is what its flash holds.
    void stm32flashReadsTheFlashAsThePedalHoldsIt()
    {
        const QString stm32flash = QStandardPaths::findExecutable(QStringLiteral("stm32flash"));
        if (stm32flash.isEmpty())
            QSKIP("stm32flash is not installed (scripts/install-deps.sh installs it)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray image = heldImage().left(12 * 256 + 40);
        QFile imageFile(dir.filePath(QStringLiteral("image.bin")));
        QVERIFY(imageFile.open(QIODevice::WriteOnly) && imageFile.write(image) == image.size());
        imageFile.close();
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({QStringLiteral("--bootloader"), QStringLiteral("--dump-flash"),
                             dir.filePath("flash")}));
        const auto run = [&](const QStringList& arguments) {
            QProcess host;
            host.setProcessChannelMode(QProcess::MergedChannels);
            host.start(stm32flash, QStringList{"-b", "115200", "-m", "8n1"} + arguments +
                                       QStringList{pedal.port()});
            const bool ended = host.waitForFinished(Stm32flashTimeoutMs);
            const QByteArray said = host.readAll();
            if (!ended || host.exitStatus() != QProcess::NormalExit || host.exitCode() != 0)
                qWarning() << arguments << said;
            return ended && host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0;
        };
        // Written by the reference host, then read back by it over the same pedal, in one
        // stretch of 16 KiB that runs past the image into erased flash.
        QVERIFY(run({"-w", imageFile.fileName()}));
        const QString readBack = dir.filePath(QStringLiteral("read.bin"));
        QVERIFY(run({"-r", readBack, "-S", "0x08000000:16384"}));
        QVERIFY(pedal.stop());
        const QByteArray flash = readFile(dir.filePath("flash"));
        QCOMPARE(flash.size(), BootloaderSimulator::FlashSize);
        QVERIFY(readFile(readBack) == flash.left(16384));
        QVERIFY(flash.startsWith(image));
    }

    void theEditorUpgradesThroughTheSerialDriver()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A pedal in its normal firmware: the editor's synchronisation byte starts its bootloader.
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({QStringLiteral("--dump-flash"), dir.filePath("flash")}));

        Editor e(pedal.port());
        QVERIFY(e.connectToBootloader(pedal.port()));

        e.upgrade.FirmwareSelect(QStringLiteral("Firmware_2"));
        e.upgrade.LoadFirmwareImage();
        const QByteArray image = e.upgrade.image();
        QCOMPARE(image.size(), HeldImageSize);
        const FirmwareUpgrade::Outcome outcome = e.upgrade.run();
        QVERIFY2(outcome.result == FirmwareUpgrade::Result::Completed, qPrintable(outcome.message));
        QCOMPARE(e.prompts.messages, QStringList{FirmwareUpgrade::CompletionMessage});

        // The new firmware answers the request with the marker's version.
        e.connection.firmwareUpgradeMode = false;
        QCOMPARE(e.connection.requestDeviceInformation(), WaitOutcome::Received);
        const std::optional<DeviceInformation> information =
            DeviceInformation::fromRecord(e.connection.ReplyValues());
        QVERIFY(information && e.connection.lastRecordCheck().taken());
        QCOMPARE(information->firmwareVersionText(), QStringLiteral("Firmware Version: 02"));
        e.link.CloseDevice();

        QVERIFY(pedal.stop());
        QByteArray expected = erasedFlashWith(image);
        expected.replace(MarkerOffset, 8, QByteArray(7, '\0') + char(HeldVersion));
        QVERIFY(readFile(dir.filePath("flash")) == expected);
        const QStringList lines = pedal.lines();
        QCOMPARE(lines.filter(QStringLiteral("boot 31CE")).size(), HeldImageSize / 256 + 2);
        QVERIFY(lines.contains(QStringLiteral("boot 0801FC00F5")));
        QCOMPARE(lines.last(), QStringLiteral("rx 0200"));
    }

    // The bootloader carries out the first address frame but answers it with another byte, and
    // then waits for a block the editor no longer sends. Over the real line, with the editor's
    // own pacing, the retry brings it back in step and writes the image.
    void aRetryAfterAnotherByteWritesTheImage()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        // Frames from 0: the sync, the erase's two, then the first write command and address.
        QVERIFY(pedal.start({QStringLiteral("--garbage-at-frame"), QStringLiteral("4"),
                             QStringLiteral("--dump-flash"), dir.filePath("flash")}));

        Editor e(pedal.port());
        QVERIFY(e.connectToBootloader(pedal.port()));

        QByteArray image(1000, Qt::Uninitialized);
        for (qsizetype i = 0; i < image.size(); ++i)
            image[i] = char(i * 7 + 3);
        e.upgrade.setImage(image);
        e.upgrade.firmwareVersionNumber = HeldVersion;
        QCOMPARE(e.upgrade.run().result, FirmwareUpgrade::Result::Failed);
        e.prompts.messages.clear();
        const FirmwareUpgrade::Outcome retried = e.upgrade.run();
        QVERIFY2(retried.result == FirmwareUpgrade::Result::Completed, qPrintable(retried.message));
        QCOMPARE(e.prompts.messages, QStringList{FirmwareUpgrade::CompletionMessage});
        e.link.CloseDevice();

        QVERIFY(pedal.stop());
        QByteArray expected = erasedFlashWith(image);
        expected.replace(MarkerOffset, 8, QByteArray(7, '\0') + char(HeldVersion));
        QVERIFY(readFile(dir.filePath("flash")) == expected);
    }
};

QTEST_GUILESS_MAIN(TestFirmwareOverPty)
#include "tst_firmware_over_pty.moc"
