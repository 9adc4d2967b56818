/*
 * Runs DeviceLink against a SimulatedDriver, with a RecordingPrompts that keeps every message the
 * link reports so tests can compare them as strings. Each test builds its own Fixture, which wires
 * the link to that driver and prompt recorder; tests that need a pedal call open() first, which
 * attaches one with serial SER1 and opens it through the link. The tests cover hex text going into
 * the transmit buffer, reads into the receive buffer at an offset, device listing, the text given
 * for each driver status, calls made with no device open, and a device that is unplugged and
 * plugged back in.
 */
#include "RecordingPrompts.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"
#include "pedal/SimulatedDriver.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace gravoc;

class TestDeviceLink : public QObject {
    Q_OBJECT

private:
    // The members are built in the order they are declared, so driver and prompts already exist
    // when link is given references to them; moving link above them would hand it unbuilt objects.
    struct Fixture {
        SimulatedDriver driver;
        test::RecordingPrompts prompts;
        DeviceLink link{driver, prompts};
        // Stays null until open() runs, so only tests that call open() may use it.
        PedalSimulator* pedal = nullptr;

        // One attached pedal, opened.
        void open()
        {
            // Keeps a pointer to the pedal the driver owns, so the test can push bytes to the link
            // and check what reached the device.
            pedal = &driver.addDevice("SER1", "FT230X Basic UART");
            QCOMPARE(link.Open_USB_Device_By_Serial_Number(QStringLiteral("SER1")), FT_OK);
        }
    };

private slots:
    // QTest runs the test of the same name once for each row added here.
    void hexConversionIntoTxBuffer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("expected"); // first four bytes of TxBuffer afterwards
        QTest::addColumn<int>("converted");
        // The 0xEE fill the test puts in first, so any byte left at 0xEE was not written; a row
        // that converts nothing expects the buffer exactly as it was.
        const QByteArray old("\xEE\xEE\xEE\xEE", 4);
        QTest::newRow("all four") << "0102A0ff" << 4 << QByteArray("\x01\x02\xA0\xFF", 4) << 4;
        // Pairs are taken from the left: 01 and 02 convert, G3 stops the run, so 2 is returned and
        // bytes three and four keep 0xEE.
        QTest::newRow("non-hex in third pair")
            << "0102G304" << 4 << QByteArray("\x01\x02\xEE\xEE", 4) << 2;
        QTest::newRow("non-hex in low digit")
            << "01x2" << 4 << QByteArray("\x01\xEE\xEE\xEE", 4) << 1;
        QTest::newRow("count shorter than text")
            << "01020304" << 2 << QByteArray("\x01\x02\xEE\xEE", 4) << 2;
        // Seven digits give three whole pairs; the lone trailing 0 is not converted, so 3 is
        // returned.
        QTest::newRow("text shorter than count")
            << "0102030" << 4 << QByteArray("\x01\x02\x03\xEE", 4) << 3;
        QTest::newRow("blank is not hex") << " 102" << 4 << old << 0;
    }
    void hexConversionIntoTxBuffer()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QByteArray, expected);
        QFETCH(int, converted);
        Fixture f;
        // Marks the first four bytes, which are the only ones compared afterwards.
        std::fill_n(f.link.TxBuffer(), 4, 0xEE);
        QCOMPARE(f.link.putHexText(text, count), converted);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(f.link.TxBuffer()), 4), expected);
    }

    void hexTextToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("even") << "0013A0" << QByteArray("\x00\x13\xA0", 3);
        // The length of the result is the number of whole pairs, here five digits give two bytes.
        QTest::newRow("odd length drops the last digit") << "0013A" << QByteArray("\x00\x13", 2);
        // The output keeps one byte per pair (eight digits, four bytes), but conversion ends at
        // G2, so only 0x41 is set and the rest stay zero.
        QTest::newRow("stops at a broken pair, rest zero")
            << "41G24344" << QByteArray("\x41\x00\x00\x00", 4);
        QTest::newRow("empty") << "" << QByteArray();
    }
    void hexTextToBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(HexTextToBytes(text), expected);
    }

    void hexTextOfBytesIsUpperCaseHighNibbleFirst()
    {
        // 0x0f comes out as 0F: every byte gives two digits, leading zero kept, letters upper
        // case.
        QCOMPARE(bytesToHexText(QByteArray("\x00\x13\xA0\x0f", 4)), QStringLiteral("0013A00F"));
    }

    void secondShorterReadLeavesTheTailOfTheFirst()
    {
        Fixture f;
        f.open();
        f.pedal->send("0123456789");
        // Each read returns the number of bytes taken, and the read asks for more than is waiting.
        QCOMPARE(f.link.ReadFromDevice(65536), 10u);
        f.pedal->send("abcd");
        QCOMPARE(f.link.ReadFromDevice(65536), 4u);
        // The second read writes only its four bytes at the start, so bytes 4 to 9 of the first
        // read are still there.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(f.link.RxBuffer()), 10),
                 QByteArray("abcd456789"));
        QCOMPARE(f.link.ReadFromDevice(65536), 0u); // nothing waiting: no wait, nothing read
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void readTakesWhatIsWaitingButNeverMoreThanTheBuffer()
    {
        Fixture f;
        f.open();
        f.pedal->send(QByteArray(20, 'x'));
        // The read takes all 20 waiting bytes although 17 were asked for.
        QCOMPARE(f.link.ReadFromDevice(17), 20u); // the requested count has no effect
        f.pedal->send(QByteArray(70'000, 'y'));
        // 70000 bytes wait but one read stops at 65536, leaving 4464 for the next read.
        QCOMPARE(f.link.ReadFromDevice(65536), 65536u);
        QCOMPARE(f.link.ReadFromDevice(65536), 70'000u - 65536u);
    }

    void aReadAtAnOffsetFollowsTheBytesBeforeIt_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("read"); // bytes the read takes; the rest stays waiting
        QTest::newRow("from the start") << 0 << 10 << 10;
        QTest::newRow("behind a first read") << 10 << 4 << 4;
        // Ten bytes wait but only six places are left before the buffer ends, so six are read and
        // four stay queued.
        QTest::newRow("up to the end of the buffer") << DeviceLink::BufferSize - 6 << 10 << 6;
        QTest::newRow("a full buffer takes nothing") << DeviceLink::BufferSize << 10 << 0;
        QTest::newRow("past the buffer takes nothing") << DeviceLink::BufferSize + 100 << 10 << 0;
    }
    void aReadAtAnOffsetFollowsTheBytesBeforeIt()
    {
        QFETCH(int, offset);
        QFETCH(int, waiting);
        QFETCH(int, read);
        Fixture f;
        f.open();
        // Fills the whole receive buffer so the check below can tell whether bytes before the
        // offset were touched.
        std::fill_n(f.link.RxBuffer(), DeviceLink::BufferSize, 0xEE);
        QByteArray sent;
        for (int i = 0; i < waiting; ++i)
            sent.append(char('a' + i));
        f.pedal->send(sent);
        QCOMPARE(f.link.ReadFromDevice(65536, std::uint32_t(offset)), std::uint32_t(read));
        // Caps the offset at the buffer size, so the slices below stay inside the buffer for the
        // past-the-end row.
        const int end = std::min(offset, int(DeviceLink::BufferSize));
        const auto* rx = reinterpret_cast<const char*>(f.link.RxBuffer());
        QCOMPARE(QByteArray(rx + end, read), sent.left(read));
        if (end > 0) // the bytes before the offset are left as they were
            QCOMPARE(QByteArray(rx, end), QByteArray(end, '\xEE'));
        // Bytes the read did not take are still queued in the pedal.
        QCOMPARE(f.pedal->available(), waiting - read);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void failedQueueQueryInsideReadReadsNothing()
    {
        Fixture f;
        f.open();
        f.pedal->send("abc");
        // Makes only the next queue-status call fail; the read that makes that call reports the
        // failure under the FT_Read name.
        f.driver.failNext(SimulatedDriver::Call::QueueStatus, FT_IO_ERROR);
        QCOMPARE(f.link.ReadFromDevice(65536), 0u);
        QCOMPARE(f.prompts.messages, QStringList{"FT_Read - General IO error..."});
        QCOMPARE(f.pedal->available(), 3); // still waiting for the next read
    }

    void openCutsTheSerialNumberTo49Characters()
    {
        Fixture f;
        // The serial is 60 characters, but the device is registered under its first 49, so the
        // open only succeeds if the link cuts it to that length.
        const QByteArray serial(60, 'S');
        f.driver.addDevice(serial.left(49), "d");
        QCOMPARE(f.link.Open_USB_Device_By_Serial_Number(QString::fromLatin1(serial)), FT_OK);
        QCOMPARE(f.driver.lastOpenArgument(), serial.left(49));
        QVERIFY(f.link.ftHandle() != 0);
    }

    void listingTakesTextUpToZeroOrAll64Bytes()
    {
        Fixture f;
        const QByteArray serial64(64, 'N');
        f.driver.addDevice("A1", "Short");
        // The 64-byte serial has no zero after it and is taken whole; the 80-byte description
        // comes back cut to 64 bytes.
        f.driver.addDevice(serial64, QByteArray(80, 'D'));
        QCOMPARE(f.link.GetFTDeviceCount(), FT_OK);
        QCOMPARE(f.link.ftDeviceCount(), 2u);
        QCOMPARE(f.link.GetFTDeviceSerialNo(1), FT_OK);
        QCOMPARE(f.link.FT_Device_String(), serial64);
        QCOMPARE(f.link.GetFTDeviceDescription(1), FT_OK);
        QCOMPARE(f.link.FT_Device_String(), QByteArray(64, 'D'));
        QCOMPARE(f.link.GetFTDeviceDescription(0), FT_OK);
        QCOMPARE(f.link.FT_Device_String(), QByteArray("Short"));
        // A failed listing leaves the last text in place.
        QCOMPARE(f.link.GetFTDeviceSerialNo(5), FT_DEVICE_NOT_FOUND);
        QCOMPARE(f.link.FT_Device_String(), QByteArray("Short"));
        QCOMPARE(f.prompts.messages, QStringList{"GetFTDeviceSerialNo - Device not found..."});
    }

    void statusTexts_data()
    {
        QTest::addColumn<uint>("status");
        QTest::addColumn<QString>("text");
        // Index s - 1 holds the expected text for status s, for statuses 1 to 17.
        const char* texts[] = {" - Invalid handle...",
                               " - Device not found...",
                               " - Device not opened...",
                               " - General IO error...",
                               " - Insufficient resources...",
                               " - Invalid parameter...",
                               " - Invalid baud rate...",
                               " Device not opened for erase...",
                               " Device not opened for write...",
                               " - Failed to write...",
                               " - EEPROM read failed...",
                               " - EEPROM write failed...",
                               " - EEPROM erase failed...",
                               " - EEPROM not present...",
                               " - EEPROM not programmed...",
                               " - Invalid arguments...",
                               " - Other error ..."};
        for (uint s = 1; s <= 17; ++s)
            QTest::addRow("%u", s) << s << QString::fromLatin1(texts[s - 1]);
        // A status past the table gets a general text that carries the number in decimal, up to
        // the largest unsigned value.
        QTest::newRow("18") << 18u << " - Unknown driver error (status 18)...";
        QTest::newRow("max") << 0xFFFFFFFFu << " - Unknown driver error (status 4294967295)...";
    }
    void statusTexts()
    {
        QFETCH(uint, status);
        QFETCH(QString, text);
        Fixture f;
        f.open(); // with a pedal open, the driver's text stands alone
        f.link.ReportFtError(QStringLiteral("FT_Write"), status);
        QCOMPARE(f.prompts.messages, QStringList{"FT_Write" + text});
        // FT_OK adds no message, so the count stays at one.
        f.link.ReportFtError(QStringLiteral("FT_Write"), FT_OK);
        QCOMPARE(f.prompts.messages.size(), 1);
    }

    void routinesWithNoDeviceOpen_data()
    {
        using Call = std::function<quint32(DeviceLink&)>;
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("message");
        QTest::addColumn<uint>("result");
        // With nothing open, a failure on the handle says what to do: connect first.
        auto row = [](const char* name, Call call, const char* message, uint result) {
            QString text = QString::fromLatin1(message);
            if (text.endsWith(QLatin1String("Invalid handle...")))
                text += QStringLiteral(" No pedal is connected: Connection > Connect first.");
            QTest::newRow(name) << call << text << result;
        };
        // With no device at all, the open fails as not found, and the text names the serial that
        // was looked for.
        row(
            "open", [](DeviceLink& l) { return l.Open_USB_Device_By_Serial_Number("X"); },
            "Open_USB_Device_By_Serial_Number - Device not found... The editor looked for the "
            "pedal "
            "with serial number \"X\". Check the USB cable, that you may open the pedal's port "
            "(the udev rule installed with the editor gives that right), and the path given with "
            "--port, if any.",
            FT_DEVICE_NOT_FOUND);
        row(
            "baud", [](DeviceLink& l) { return l.SetDeviceBaudRate(); },
            "FT_SetBaudRate - Invalid handle...", FT_INVALID_HANDLE);
        row(
            "data", [](DeviceLink& l) { return l.SetDeviceDataCharacteristics(); },
            "FT_SetDataCharacteristics - Invalid handle...", FT_INVALID_HANDLE);
        row(
            "purge tx", [](DeviceLink& l) { return l.PurgeTx(); },
            "FT_Purge TX - Invalid handle...", FT_INVALID_HANDLE);
        row(
            "purge rx", [](DeviceLink& l) { return l.PurgeRx(); },
            "FT_Purge RX - Invalid handle...", FT_INVALID_HANDLE);
        // Write and read return byte counts rather than a status, so failing leaves them at 0.
        row(
            "write", [](DeviceLink& l) { return l.WriteToDevice(2); },
            "FT_Write - Invalid handle...", 0);
        row(
            "queue", [](DeviceLink& l) { return l.GetRxQueueCount(); },
            "FT_GetQueueStatus - Invalid handle...", FT_INVALID_HANDLE);
        row(
            "read", [](DeviceLink& l) { return l.ReadFromDevice(65536); },
            "FT_Read - Invalid handle...", 0);
        row(
            "close", [](DeviceLink& l) { return l.CloseDevice(); }, "FT_Close - Invalid handle...",
            FT_INVALID_HANDLE);
    }
    void routinesWithNoDeviceOpen()
    {
        using Call = std::function<quint32(DeviceLink&)>;
        QFETCH(Call, call);
        QFETCH(QString, message);
        QFETCH(uint, result);
        Fixture f;
        QCOMPARE(call(f.link), result);
        QCOMPARE(f.prompts.messages, QStringList{message});
    }

    void openConfigureWriteCloseReachTheDevice()
    {
        Fixture f;
        f.open();
        // Sets the values that the next two calls pass to the driver, which keeps what it was
        // given for the checks below.
        f.link.uart() = {115200, 8, 0, 0};
        QCOMPARE(f.link.SetDeviceBaudRate(), FT_OK);
        QCOMPARE(f.link.SetDeviceDataCharacteristics(), FT_OK);
        QCOMPARE(f.driver.baudRate(), 115200u);
        QCOMPARE(f.driver.wordLength(), 8);
        // Puts two bytes in the transmit buffer; WriteToDevice(2) sends those two.
        QCOMPARE(f.link.putHexText(u"0200", 2), 2);
        QCOMPARE(f.link.WriteToDevice(2), 2u);
        QCOMPARE(f.pedal->received(), QByteArray("\x02\x00", 2));
        const FtHandle handle = f.link.ftHandle();
        QCOMPARE(f.link.CloseDevice(), FT_OK);
        QCOMPARE(f.link.ftHandle(), handle); // the old value stays after a close
        // The handle kept after the close is refused, so the write sends nothing and the message
        // carries the connect hint.
        QCOMPARE(f.link.WriteToDevice(2), 0u);
        QCOMPARE(f.prompts.messages,
                 QStringList{"FT_Write - Invalid handle... No pedal is connected: Connection > "
                             "Connect first."});
    }

    void lostDeviceIsToldOnceAndItsCallsKeepQuiet()
    {
        Fixture f;
        f.open();
        // Counts deviceLost emissions; the driver sends the signal as the device is unplugged.
        QSignalSpy lost(&f.link, &DeviceLink::deviceLost);
        f.driver.unplugDevice("SER1");
        QCOMPARE(lost.count(), 1);
        QVERIFY(!lost.first().at(0).toString().isEmpty());
        QVERIFY(f.link.isLost());

        // Every call on the lost handle fails, none shows a box, none says the loss again.
        f.link.putHexText(u"0200", 2);
        QCOMPARE(f.link.WriteToDevice(2), 0u);
        QCOMPARE(f.link.GetRxQueueCount(), FT_IO_ERROR);
        // After the failed queue call, the stored count reads 0.
        QCOMPARE(f.link.rxQueueCount(), 0u);
        QCOMPARE(f.link.ReadFromDevice(10), 0u);
        QCOMPARE(f.link.PurgeRx(), FT_IO_ERROR);
        QCOMPARE(f.link.PurgeTx(), FT_IO_ERROR);
        QCOMPARE(f.link.SetDeviceBaudRate(), FT_IO_ERROR);
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(lost.count(), 1);
        // Closing the lost handle still succeeds, and that is what allows the open below.
        QCOMPARE(f.link.CloseDevice(), FT_OK);

        // Plugged back in, the pedal opens again and the link talks to it as before.
        QVERIFY(f.driver.plugDeviceBack("SER1"));
        QCOMPARE(f.link.Open_USB_Device_By_Serial_Number(QStringLiteral("SER1")), FT_OK);
        QVERIFY(!f.link.isLost());
        QCOMPARE(f.link.WriteToDevice(2), 2u);
        // received() keeps earlier writes too, so only the last two bytes are checked; they are
        // the bytes put in the buffer before the loss, still there for this write.
        QCOMPARE(f.driver.pedal("SER1")->received().right(2), QByteArray("\x02\x00", 2));
        QVERIFY(f.prompts.messages.isEmpty());
    }
};

// Builds a main that runs the tests with a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestDeviceLink)
#include "tst_devicelink.moc"
