// gravoc's settings commands against the simulated pedal: the exact bytes each sends, worked out
// by hand from the pedal's protocol, and what it prints.

#include "CliFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace gravoc;
using namespace gravoc::cli;

class TestCliSettings : public QObject {
    Q_OBJECT
private slots:
    void sendsTheWindowsMessage_data();
    void sendsTheWindowsMessage();
    void storeSendsTheReportedValues();
    void pedalKeepsWhatWasSent();
    void jsonReadsBack();
};

void TestCliSettings::sendsTheWindowsMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("printed");
    // Assign: 04, flags of Control I, II, III and the remote, then four 16-bit targets. The
    // carried effect's header puts Input Level at 000A, Wave Clip at 0105, Wave II Level at 0091
    // and Wave II Pitch at 0089; FFFF is not assigned, FFFE bypass, FFFD preset. Every command
    // asks for the device information first (0200): a pedal in normal mode must be there to take
    // a message it does not answer. Assign and footswitch ask again after, to check what it took.
    QTest::newRow("assign, asks for the effect")
        << QStringList{"assign",       "--control1", "Wave Clip", "--control2",
                       "Not Assigned", "--remote",   "preset"}
        << QStringList{"0200", "04010000010105FFFFFFFFFFFD", "0200"}
        << "Control I: Wave Clip\nControl II: not assigned\nControl III: not assigned\n"
           "Remote: preset\n";
    QTest::newRow("assign, named effect, names as the user writes them")
        << QStringList{"assign",        "--effect",    "Gravoc MK3 0004",
                       "--control1",    "input-level", "--control2",
                       "WAVE_II_PITCH", "--remote",    "Bypass"}
        << QStringList{"0200", "0401010001000A0089FFFFFFFE", "0200"}
        << "Control I: Input Level\nControl II: Wave II Pitch\nControl III: not assigned\n"
           "Remote: bypass\n";
    QTest::newRow("assign, the remote not assigned")
        << QStringList{"assign",    "--control1", "wave ii level", "--control2",
                       "wave clip", "--remote",   "not assigned"}
        << QStringList{"0200", "040101000000910105FFFFFFFF", "0200"}
        << "Control I: Wave II Level\nControl II: Wave Clip\nControl III: not assigned\n"
           "Remote: not assigned\n";
    // Footswitch: 08, the short press (01 changes the preset), the long press (01 bypasses).
    QTest::newRow("footswitch bypass, bypass")
        << QStringList{"footswitch", "--short", "bypass", "--long", "bypass"}
        << QStringList{"0200", "080001", "0200"}
        << "Footswitch mode: 1 (short press: bypass, long press: bypass)\n";
    QTest::newRow("footswitch bypass, preset")
        << QStringList{"footswitch", "--long", "preset", "--short", "bypass"}
        << QStringList{"0200", "080000", "0200"}
        << "Footswitch mode: 0 (short press: bypass, long press: preset)\n";
    QTest::newRow("footswitch preset, bypass")
        << QStringList{"footswitch", "--short", "PRESET", "--long", "bypass"}
        << QStringList{"0200", "080101", "0200"}
        << "Footswitch mode: 3 (short press: preset, long press: bypass)\n";
    QTest::newRow("footswitch preset, preset")
        << QStringList{"footswitch", "--short", "preset", "--long", "preset"}
        << QStringList{"0200", "080100", "0200"}
        << "Footswitch mode: 2 (short press: preset, long press: preset)\n";
    // MIDI: 07 and the channel, 00 for omni.
    QTest::newRow("midi omni") << QStringList{"midi", "OMNI"} << QStringList{"0200", "0700"}
                               << "MIDI channel OMNI sent\n";
    QTest::newRow("midi 1") << QStringList{"midi", "1"} << QStringList{"0200", "0701"}
                            << "MIDI channel 1 sent\n";
    QTest::newRow("midi 10") << QStringList{"midi", "10"} << QStringList{"0200", "070A"}
                             << "MIDI channel 10 sent\n";
    QTest::newRow("midi 16") << QStringList{"midi", "16"} << QStringList{"0200", "0710"}
                             << "MIDI channel 16 sent\n";
    // Note cut: 09 and two note codes (A2 = 0 ... E3 = 7) in note order, FF for none.
    QTest::newRow("note-cut, none")
        << QStringList{"note-cut"} << QStringList{"0200", "09FFFF"} << "Notes to cut sent: none\n";
    QTest::newRow("note-cut A2") << QStringList{"note-cut", "a2"} << QStringList{"0200", "0900FF"}
                                 << "Notes to cut sent: A2\n";
    QTest::newRow("note-cut, two in reverse order")
        << QStringList{"note-cut", "E3", "A2"} << QStringList{"0200", "090007"}
        << "Notes to cut sent: A2, E3\n";
    QTest::newRow("note-cut, sharps")
        << QStringList{"note-cut", "c#3", "A#2"} << QStringList{"0200", "090104"}
        << "Notes to cut sent: A#2, C#3\n";
    QTest::newRow("note-cut D#3") << QStringList{"note-cut", "D#3"} << QStringList{"0200", "0906FF"}
                                  << "Notes to cut sent: D#3\n";
}

void TestCliSettings::sendsTheWindowsMessage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, messages);
    QFETCH(QString, printed);
    Fixture f;
    const Run r = f.run(arguments);
    QVERIFY2(r.code == ExitDone, qPrintable(r.err));
    QCOMPARE(f.messagesHex(), messages);
    QCOMPARE(r.out, printed);
}

void TestCliSettings::storeSendsTheReportedValues()
{
    Fixture f;
    PedalState& state = f.pedal->state();
    state.valueByAddress[0x000A] = 1023u << 13; // Input Level
    state.valueByAddress[0x0105] = 300u << 13;  // Wave Clip
    state.valueByAddress[0x0091] = 1u << 13;    // Wave II Level
    state.valueByAddress[0x0089] = 0x455558;    // Wave II Pitch, one semitone up
    state.valueByAddress[0x000B] = 5u << 13;    // Dry: not one of the four

    const Run r = f.run({QStringLiteral("store")});
    QVERIFY2(r.code == ExitDone, qPrintable(r.err));
    // The device information, then 03 and the four values in the order of their type.
    QCOMPARE(f.messagesHex(), (QStringList{"0200", "03007FE000002580000000200000455558"}));
    QCOMPARE(r.out, QStringLiteral("Input Level: 1023\nWave Clip: 300\nWave II Level: 1\n"
                                   "Wave II Pitch: +1\n"));
    QCOMPARE(state.storeCount, 1);
}

void TestCliSettings::pedalKeepsWhatWasSent()
{
    // What the commands set is what the pedal then reports.
    Fixture f;
    QCOMPARE(f.run({"assign", "--control1", "Wave II Pitch", "--control2", "Input Level",
                    "--remote", "bypass"})
                 .code,
             int(ExitDone));
    QCOMPARE(f.run({"footswitch", "--short", "preset", "--long", "bypass"}).code, int(ExitDone));
    QCOMPARE(f.run({"midi", "7"}).code, int(ExitDone));
    QCOMPARE(f.run({"note-cut", "D3", "B2"}).code, int(ExitDone));
    const PedalState& state = f.pedal->state();
    QCOMPARE(state.midiChannel, std::uint8_t(7));
    QCOMPARE(state.notesToCut, (std::array<std::uint8_t, 2>{2, 5}));
    const QStringList info = f.run({QStringLiteral("info")}).out.split(QLatin1Char('\n'));
    QVERIFY(info.contains(
        QStringLiteral("Footswitch mode: 3 (short press: preset, long press: bypass)")));
    QVERIFY(info.contains(QStringLiteral("Control I: Wave II Pitch")));
    QVERIFY(info.contains(QStringLiteral("Control II: Input Level")));
    QVERIFY(info.contains(QStringLiteral("Control III: not assigned")));
    QVERIFY(info.contains(QStringLiteral("Remote: bypass")));
}

void TestCliSettings::jsonReadsBack()
{
    Fixture f;
    const auto object = [](const Run& r) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        return error.error == QJsonParseError::NoError ? o : QJsonObject();
    };
    Run r = f.run({"footswitch", "--json", "--short", "bypass", "--long", "bypass"});
    QCOMPARE(r.code, int(ExitDone));
    const QJsonObject footswitch = object(r).value(QStringLiteral("footswitch")).toObject();
    QCOMPARE(footswitch.value(QStringLiteral("mode")).toInt(), 1);
    QCOMPARE(footswitch.value(QStringLiteral("long")).toString(), QStringLiteral("bypass"));

    r = f.run({"note-cut", "--json", "C3", "A2"});
    QCOMPARE(object(r).value(QStringLiteral("notesCut")).toArray(),
             (QJsonArray{QStringLiteral("A2"), QStringLiteral("C3")}));

    r = f.run({"midi", "--json", "omni"});
    // OMNI is null; a channel is its number.
    QCOMPARE(object(r).value(QStringLiteral("midiChannel")), QJsonValue());
    r = f.run({"midi", "--json", "9"});
    QCOMPARE(object(r).value(QStringLiteral("midiChannel")), QJsonValue(9));

    r = f.run({"assign", "--json", "--control1", "wave clip", "--control2", "not assigned",
               "--remote", "preset"});
    const QJsonObject assignments = object(r).value(QStringLiteral("assignments")).toObject();
    QCOMPARE(assignments.value(QStringLiteral("Control I")).toString(),
             QStringLiteral("Wave Clip"));
    QCOMPARE(assignments.value(QStringLiteral("Remote")).toString(), QStringLiteral("preset"));

    f.pedal->state().valueByAddress[0x0105] = 2u << 13;
    r = f.run({"store", "--json"});
    const QJsonArray stored = object(r).value(QStringLiteral("stored")).toArray();
    QCOMPARE(stored.size(), 4);
    QCOMPARE(stored.at(1).toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("Wave Clip"));
    QCOMPARE(stored.at(1).toObject().value(QStringLiteral("deviceValue")), QJsonValue(0x4000));
    QCOMPARE(stored.at(1).toObject().value(QStringLiteral("value")), QJsonValue(2));
}

QTEST_GUILESS_MAIN(TestCliSettings)
#include "tst_cli_settings.moc"
