#include "ManualPacer.h"
#include "RecordingPrompts.h"
#include "base/DebugLog.h"
#include "base/PedalMessages.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "parameters/ParameterModel.h"
#include "pedal/PedalSimulator.h"
#include "pedal/SimulatedDriver.h"
#include "procedures/PedalProcedures.h"

#include <QTest>

#include <optional>

using namespace gravoc;
using Kind = ProcedureOutcome::Kind;

Q_DECLARE_METATYPE(gravoc::ProcedureOutcome::Kind)

namespace {

const QByteArray Serial = "SER1";

// The procedures over one simulated pedal, on a clock that moves only when they wait.
struct Fixture {
    test::ManualPacer pacer;
    SimulatedDriver driver{[this] { return pacer.nowMs(); }};
    test::RecordingPrompts prompts;
    DebugLog log;
    DeviceLink link{driver, prompts};
    Connection connection{link, log, pacer, prompts};
    PedalProcedures pedal{link, connection, log, pacer, prompts};
    PedalSimulator& sim = driver.addDevice(Serial, "FT230X Basic UART");
    ParameterSet parameters;

    Fixture()
    {
        pedal.SetUartDefaults();
        pedal.choosePedal(QString::fromLatin1(Serial));
        // As once an effect has been opened: its addresses are known.
        parameters.addressesRead = true;
    }

    // Connected as the procedure needs it, with nothing of the connecting left in the records.
    void connect(bool upgradeMode)
    {
        pedal.setUpgradeMode(upgradeMode);
        QVERIFY(pedal.connectPedal().done());
        sim.clearReceived();
        prompts.messages.clear();
        log.clear();
    }
};

// An algorithm image as the pedal takes one: its length in three bytes, then its body.
QString algorithmImageText()
{
    QByteArray image = QByteArray::fromHex("000010");
    for (int i = 0; i < 13; ++i)
        image.append(char(0x40 + i));
    return QString::fromLatin1(image.toHex().toUpper());
}

QByteArray firmwareImage()
{
    QByteArray image(600, Qt::Uninitialized);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 37 + 5) & 0xFF);
    return image;
}

bool needsUpgradeMode(const QString& procedure)
{
    return procedure == QLatin1String("firmware upgrade");
}

bool connectsItself(const QString& procedure)
{
    return procedure.startsWith(QLatin1String("connect"));
}

// Puts the pedal, or what the procedure is given, in the situation of the row.
struct Situation {
    int midiChannel = 5;
    QString algorithmText = algorithmImageText();
    QByteArray firmware = firmwareImage();
};

ProcedureOutcome run(Fixture& f, const QString& procedure, const Situation& s)
{
    PedalProcedures& p = f.pedal;
    if (procedure == QLatin1String("connect"))
        return p.connectPedal();
    if (procedure == QLatin1String("connect in upgrade mode")) {
        p.setUpgradeMode(true);
        return p.connectPedal();
    }
    if (procedure == QLatin1String("disconnect"))
        return p.disconnectPedal();
    if (procedure == QLatin1String("request"))
        return p.request();
    if (procedure == QLatin1String("live parameter"))
        return p.sendLiveParameter(0x0105, 0x00123456, f.parameters);
    if (procedure == QLatin1String("assign"))
        return p.assign({{1, 0, 0, 1}, 0x0105, NotAssignedTarget, RemoteBypassTarget},
                        f.parameters);
    if (procedure == QLatin1String("footswitch"))
        return p.setFootswitch(true, false);
    if (procedure == QLatin1String("store"))
        return p.storeParameters(f.parameters);
    if (procedure == QLatin1String("MIDI channel"))
        return p.setMidiChannel(s.midiChannel);
    if (procedure == QLatin1String("note cut"))
        return p.setNoteCut({false, true, false, false, false, false, false, true});
    if (procedure == QLatin1String("upload"))
        return p.uploadAlgorithm({QStringLiteral("TEST_ALGORITHM"), s.algorithmText}, true);
    if (procedure == QLatin1String("firmware upgrade")) {
        p.firmwareUpgrade().setImage(s.firmware);
        p.firmwareUpgrade().firmwareVersionNumber = 3;
        return p.runFirmwareUpgrade(true);
    }
    qFatal("no procedure %s", qPrintable(procedure));
}

} // namespace

class TestProcedures : public QObject {
    Q_OBJECT

private slots:
    // Each procedure against the simulated pedal in each situation that applies to it: the kind
    // of outcome a caller branches on, and whether the user has been told.
    void outcomes_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("told");
        const auto row = [](const char* procedure, const char* situation, Kind kind, bool told) {
            QTest::addRow("%s, %s", procedure, situation)
                << QString::fromLatin1(procedure) << QString::fromLatin1(situation) << kind << told;
        };
        row("connect", "done", Kind::Done, false);
        row("connect", "busy", Kind::Busy, false);
        row("connect", "no pedal", Kind::NoPedal, false);
        row("connect in upgrade mode", "done", Kind::Done, true);
        row("connect in upgrade mode", "refused", Kind::Refused, true);
        row("connect in upgrade mode", "silent", Kind::NoAnswer, true);
        row("connect in upgrade mode", "busy", Kind::Busy, false);
        row("connect in upgrade mode", "no pedal", Kind::NoPedal, false);
        row("disconnect", "done", Kind::Done, false);
        row("disconnect", "busy", Kind::Busy, false);
        row("request", "done", Kind::Done, false);
        row("request", "refused", Kind::Refused, true);
        row("request", "silent", Kind::NoAnswer, true);
        row("request", "unplugged", Kind::Disconnected, false);
        row("request", "busy", Kind::Busy, false);
        row("live parameter", "done", Kind::Done, false);
        row("live parameter", "unplugged", Kind::Disconnected, false);
        row("live parameter", "bad input", Kind::BadInput, false);
        row("live parameter", "no pedal", Kind::NoPedal, false);
        for (const char* message : {"assign", "footswitch", "store", "MIDI channel", "note cut"}) {
            row(message, "done", Kind::Done, false);
            row(message, "unplugged", Kind::Disconnected, false);
            row(message, "busy", Kind::Busy, false);
        }
        row("assign", "bad input", Kind::BadInput, true);
        row("MIDI channel", "bad input", Kind::BadInput, false);
        row("upload", "done", Kind::Done, false);
        row("upload", "refused", Kind::Refused, false);
        row("upload", "silent", Kind::NoAnswer, true);
        row("upload", "unplugged", Kind::Disconnected, false);
        row("upload", "busy", Kind::Busy, false);
        row("upload", "bad input", Kind::BadInput, true);
        row("firmware upgrade", "done", Kind::Done, true);
        row("firmware upgrade", "refused", Kind::Refused, true);
        row("firmware upgrade", "silent", Kind::NoAnswer, true);
        row("firmware upgrade", "unplugged", Kind::Disconnected, true);
        row("firmware upgrade", "busy", Kind::Busy, false);
        row("firmware upgrade", "bad input", Kind::BadInput, true);
    }
    void outcomes()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, situation);
        QFETCH(Kind, kind);
        QFETCH(bool, told);
        Fixture f;
        if (!connectsItself(procedure))
            f.connect(needsUpgradeMode(procedure));

        Situation s;
        std::optional<Connection::Exchange> other;
        if (situation == QLatin1String("refused")) {
            f.sim.faults().garbage = "1\r\n;\r\n";
            f.sim.faults().uploadAnswer = "Checksum error\r\n";
            // The bootloader's next frame: the synchronisation byte of a connect, or the upgrade's
            // first frame after the connect.
            f.sim.bootloader().faults().nackAtFrame = f.sim.bootloader().frameCount();
        } else if (situation == QLatin1String("silent")) {
            f.sim.faults().noAnswer = true;
            f.sim.bootloader().faults().silentFromFrame = 1;
        } else if (situation == QLatin1String("unplugged")) {
            f.driver.unplugDevice(Serial);
        } else if (situation == QLatin1String("busy")) {
            other.emplace(f.connection); // another exchange is under way
        } else if (situation == QLatin1String("bad input")) {
            f.parameters.addressesRead = false;
            s.midiChannel = 17;
            s.algorithmText = QStringLiteral("0000ZZ");
            s.firmware.clear();
        } else if (situation == QLatin1String("no pedal")) {
            if (connectsItself(procedure))
                f.pedal.choosePedal(QStringLiteral("NONE"));
            else
                QVERIFY(f.pedal.disconnectPedal().done());
            f.prompts.messages.clear();
        }
        const qsizetype logBefore = f.log.lineCount();

        const ProcedureOutcome outcome = run(f, procedure, s);

        QCOMPARE(kindName(outcome.kind), kindName(kind));
        QCOMPARE(outcome.told, told);
        // What was told is what the outcome says, shown once.
        if (told)
            QCOMPARE(f.prompts.messages.count(outcome.message), 1);
        if (kind != Kind::Done)
            QVERIFY(!outcome.message.isEmpty() || kind == Kind::NoPedal);
        if (kind == Kind::Busy)
            QVERIFY(f.log.lines().mid(logBefore).contains(PedalMessages::busyClickIgnored()));
        // Refused before it started, a procedure sends nothing; a device that cannot be opened
        // is not written to, and the user hears only why it could not be opened.
        if (kind == Kind::Busy || kind == Kind::BadInput || kind == Kind::NoPedal) {
            QVERIFY(f.sim.received().isEmpty());
            QVERIFY(f.sim.bootloader().frames().isEmpty() || !connectsItself(procedure));
        }
        if (kind == Kind::NoPedal && connectsItself(procedure)) {
            QCOMPARE(f.prompts.messages.size(), 1);
            QVERIFY(f.prompts.messages.first().startsWith(
                QStringLiteral("Open_USB_Device_By_Serial_Number - Device not found... The "
                               "editor looked for the pedal with serial number")));
        }
        // Only a connect that opened the pedal leaves it connected.
        if (connectsItself(procedure))
            QCOMPARE(f.pedal.isConnected(), kind != Kind::NoPedal && kind != Kind::Busy);
    }

    // Request returns what the pedal holds, as a value.
    void requestReturnsTheDeviceInformation()
    {
        Fixture f;
        f.connect(false);
        PedalState& state = f.sim.state();
        state.firmwareVersion = 0x18;
        state.algorithmVersion = 0x0203;
        state.effectNumber = 7;
        state.footswitchMode = 2;
        state.assignFlags = {1, 0, 0, 1};
        state.assignAddresses = {0x0105, 0xFFFF, 0xFFFF, RemotePresetTarget};
        state.valueByAddress[state.parameterAddresses[0]] = 0x007FE000;
        state.valueByAddress[state.parameterAddresses[14]] = 0x00555558;

        DeviceInformation info;
        QVERIFY(f.pedal.request(&info).done());
        const DeviceBackup& fields = info.fields;
        QCOMPARE(fields.firmwareVersion, 0x18);
        QCOMPARE(info.firmwareVersionText(), QStringLiteral("Firmware Version: 18"));
        QCOMPARE(fields.algorithmVersion, 0x0203);
        QCOMPARE(fields.effectNumber, 7);
        QCOMPARE(fields.footswitchMode, 2);
        QVERIFY(info.footswitchPresses()->shortPressChangesPreset);
        QVERIFY(!info.footswitchPresses()->longPressBypasses);
        QCOMPARE(fields.assignments[0], std::optional<std::uint16_t>(0x0105));
        QCOMPARE(fields.assignments[1], std::nullopt);
        QCOMPARE(fields.assignments[2], std::nullopt);
        QCOMPARE(fields.assignments[3], std::optional<std::uint16_t>(RemotePresetTarget));
        QCOMPARE(fields.values[0], 0x007FE000u);
        QCOMPARE(fields.values[14], 0x00555558u);
        QCOMPARE(info.record, f.connection.ReplyValues());
        QCOMPARE(info.record.size(), DeviceInformation::FieldCount);
        // A record too short is no device information.
        QVERIFY(!DeviceInformation::fromRecord(info.record.left(76)));
    }

    // A pedal in its bootloader answers the device-information request, as every byte pair, with
    // its NACK: the outcome says so, not as a record with a wrong first byte, and leaves the
    // telling to the front end (the editor offers to finish the upgrade instead of a box).
    void aPedalAnsweringAsItsBootloaderIsToldSo_data()
    {
        QTest::addColumn<bool>("inBootloader"); // the simulated pedal, synchronised
        QTest::addColumn<QByteArray>("answer"); // otherwise, the pedal's answer
        QTest::addColumn<QString>("message");
        const QString bootloader =
            QStringLiteral("The pedal is waiting in its bootloader, as after an interrupted "
                           "firmware upgrade. Finish the upgrade: Firmware Upgrade > Upgrade "
                           "Mode, Connect, Start Firmware Upgrade.");
        QTest::newRow("the simulated bootloader") << true << QByteArray() << bootloader;
        QTest::newRow("one NACK") << false << QByteArray("\x1F") << bootloader;
        QTest::newRow("three NACKs") << false << QByteArray("\x1F\x1F\x1F") << bootloader;
        QTest::newRow("a NACK, then digits")
            << false << QByteArray("\x1F") + "12\r\n"
            << QStringLiteral("The pedal's device information was incomplete: byte 1 of the "
                              "answer (1F) is neither a digit, CR nor LF. Nothing was changed.");
    }
    void aPedalAnsweringAsItsBootloaderIsToldSo()
    {
        QFETCH(bool, inBootloader);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        Fixture f;
        f.connect(false);
        if (inBootloader) {
            f.sim.receive(QByteArray(1, char(0x7F))); // what an upgrade's connect sends first
            QVERIFY(f.sim.state().bootloader);
        } else {
            f.sim.faults().garbage = answer;
        }
        DeviceInformation information;
        const ProcedureOutcome outcome = f.pedal.request(&information);
        QCOMPARE(kindName(outcome.kind), kindName(Kind::Refused));
        QCOMPARE(outcome.message, message);
        const bool bootloader = message == PedalMessages::answersAsBootloader();
        QCOMPARE(outcome.told, !bootloader);
        QCOMPARE(f.prompts.messages, bootloader ? QStringList() : QStringList{message});
        QVERIFY(f.log.lines().contains(message));
        QCOMPARE(f.connection.lastRecordCheck().bootloader, bootloader);
        if (inBootloader) // it took the request for a command and refused it
            QCOMPARE(f.sim.bootloader().frames().last(), QByteArray::fromHex("0200"));
    }

    // A request that finds the pedal silent or in its bootloader says what it means and what to
    // do, in the words of the front end that tells it; the first sentence stays the same for both.
    void aFailedRequestSaysWhatToDo_data()
    {
        QTest::addColumn<bool>("bootloader"); // otherwise the pedal keeps silent
        QTest::addColumn<bool>("commandLine");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("advice");
        const QString silent = QStringLiteral("No answer from the pedal to the device-information "
                                              "request within 2 seconds.");
        const QString inBootloader = QStringLiteral(
            "The pedal is waiting in its bootloader, as after an interrupted firmware upgrade.");
        QTest::newRow("silent, editor")
            << false << false << silent
            << QStringList{"switched on and plugged in", "Connection > Scan", "bootloader",
                           "Upgrade Mode", "switch the pedal off and on"};
        QTest::newRow("silent, command line")
            << false << true << silent << QStringList{"switched on and plugged in",
                                                      "gravoc list",
                                                      "--port",
                                                      "bootloader",
                                                      "gravoc firmware upgrade",
                                                      "switch the pedal off and on"};
        QTest::newRow("bootloader, editor")
            << true << false << inBootloader
            << QStringList{"Finish the upgrade", "Upgrade Mode", "Start Firmware Upgrade"};
        QTest::newRow("bootloader, command line")
            << true << true << inBootloader
            << QStringList{"Finish the upgrade with gravoc firmware upgrade."};
    }
    void aFailedRequestSaysWhatToDo()
    {
        QFETCH(bool, bootloader);
        QFETCH(bool, commandLine);
        QFETCH(QString, first);
        QFETCH(QStringList, advice);
        Fixture f;
        f.pedal.setFrontEnd(commandLine ? PedalMessages::FrontEnd::CommandLine
                                        : PedalMessages::FrontEnd::Editor);
        f.connect(false);
        if (bootloader)
            f.sim.receive(QByteArray(1, char(0x7F)));
        else
            f.sim.faults().noAnswer = true;
        const ProcedureOutcome outcome = f.pedal.request(nullptr);
        QVERIFY(!outcome.done());
        // A silence is told once, as the outcome says; the bootloader's answer is left to the
        // front end, and the one way out is finishing the upgrade (switched off and on, a pedal
        // whose upgrade did not end comes back to its bootloader).
        QCOMPARE(outcome.told, !bootloader);
        QCOMPARE(f.prompts.messages, bootloader ? QStringList() : QStringList{outcome.message});
        if (bootloader)
            QVERIFY2(!outcome.message.contains(QStringLiteral("off and on")),
                     qPrintable(outcome.message));
        QVERIFY2(outcome.message.startsWith(first), qPrintable(outcome.message));
        for (const QString& words : advice)
            QVERIFY2(outcome.message.contains(words), qPrintable(outcome.message));
        // The other front end's words are not in it.
        QCOMPARE(outcome.message.contains(QStringLiteral("gravoc")), commandLine);
        // The log has it on one line.
        QVERIFY(f.log.lines().contains(QString(outcome.message).replace("\n\n", " ")));
    }

    // A value outside the model, kept by a backup, goes back to the pedal as it was.
    void aRestoreSendsAValueOutsideTheModelAsItWas()
    {
        Fixture f;
        // The addresses of the pedal's effect, as its algorithm header gives them.
        QString header(6, QLatin1Char('0'));
        for (int group = 0; group < 17; ++group) {
            std::uint16_t address = 0xFFFF;
            for (int n = 0; n < ParameterCount; ++n)
                if (ParameterSet::info(n).headerGroup == group)
                    address = f.sim.state().parameterAddresses[std::size_t(n)];
            header += QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
        }
        QVERIFY(f.parameters.RefreshParameterAddresses({header}, f.log));
        f.connect(false);
        DeviceInformation held;
        QVERIFY(f.pedal.request(&held).done());
        DeviceBackup backup = held.fields;
        backup.values[11] = 0x00800000; // Input Level, beyond the top level
        backup.values[0] = 0x00800000;  // Dry, beyond the top level, sent as it is unlocked
        QCOMPARE(unusualValues(backup).size(), 2);

        PedalProcedures::RestoreReport report;
        const ProcedureOutcome outcome = f.pedal.restoreSettings(
            backup, f.parameters, true, [](int n) { return QString::number(n); }, &report);
        QVERIFY2(outcome.done(), qPrintable(outcome.message));
        QCOMPARE(report.plan.values, (QList<int>{0, 11}));
        const PedalState& state = f.sim.state();
        QCOMPARE(state.valueByAddress.at(state.parameterAddresses[0]), 0x00800000u);
        QCOMPARE(state.valueByAddress.at(state.parameterAddresses[11]), 0x00800000u);
        DeviceInformation after;
        QVERIFY(f.pedal.request(&after).done());
        QVERIFY(after.fields == backup);
    }
};

QTEST_MAIN(TestProcedures)
#include "tst_procedures.moc"
