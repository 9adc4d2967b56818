// gravoc preset save/load and backup/restore against the simulated pedal: the files written, the
// exact bytes sent (worked out by hand from the pedal's protocol), and what the pedal holds after.

#include "CliFixture.h"
#include "TestFiles.h"
#include "backup/PedalHistory.h"
#include "device/HexText.h"
#include "parameters/ParameterModel.h"
#include "parameters/PlayerValues.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;
using namespace gravoc::cli;

using namespace gravoc::test;

namespace {

// The carried effect's addresses, in parameter order (Range has none).
enum Address : std::uint16_t {
    Dry = 0x000B,
    SubMix = 0x0106,
    Wave = 0x0003,
    LowPass = 0x0098,
    // 0xFFFF stands in the address table for a parameter with no address, and it is also the value
    // an unassigned control slot holds.
    Range = 0xFFFF,
    InputLevel = 0x000A,
    WaveClip = 0x0105,
    Wave2Pitch = 0x0089,
};

// If the text is not a JSON object this returns an empty object, so the later lookups fail as
// comparisons and do not crash.
QJsonObject jsonObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A preset file: the byte-order mark and fifteen lines joined by CR, all 0 but those given.
QByteArray presetFile(const QMap<int, QByteArray>& lines)
{
    // Fifteen lines of eight zeros; the keys given replace lines, so keys must lie in 0..14.
    QList<QByteArray> all(15, "00000000");
    for (auto it = lines.begin(); it != lines.end(); ++it)
        all[it.key()] = it.value();
    // The lines are joined by CR with no CR after the last one, and the UTF-8 byte-order mark
    // comes before the first line.
    return "\xEF\xBB\xBF" + all.join('\r');
}

// State A, then state B, each set on the pedal directly.
void setStateA(PedalState& s)
{
    s.valueByAddress = {{Dry, 700u << 13},
                        {Wave, 0x600000},
                        {LowPass, 20},
                        {InputLevel, 100u << 13},
                        {Wave2Pitch, 0x455558}};
    s.assignFlags = {1, 0, 0, 1};
    s.assignAddresses = {WaveClip, 0xFFFF, 0xFFFF, 0xFFFE};
    s.footswitchMode = 3;
}
void setStateB(PedalState& s)
{
    // State B differs from A in everything except Input Level, which is 100 in both, so a restore
    // of A never sends Input Level.
    s.valueByAddress = {{Dry, 5u << 13},
                        {Wave, 0x400000},
                        {LowPass, 3},
                        {InputLevel, 100u << 13},
                        {Wave2Pitch, 0x400000}};
    // Control II is on Input Level, and the remote on 0xFFFD (preset).
    s.assignFlags = {0, 1, 0, 1};
    s.assignAddresses = {0xFFFF, InputLevel, 0xFFFF, 0xFFFD};
    s.footswitchMode = 0;
}

} // namespace

class TestCliFiles : public QObject {
    Q_OBJECT
private slots:
    void presetSaveWritesTheEditorsFile();
    void presetLoadSendsTheChangedLiveValues_data();
    void presetLoadSendsTheChangedLiveValues();
    void presetLoadChecksWhatThePedalTook_data();
    void presetLoadChecksWhatThePedalTook();
    void backupThenRestoreBringsTheStateBack();
    void restoreRefusesWhatItCannotSend_data();
    void restoreRefusesWhatItCannotSend();
    void restoreChecksWhatThePedalTook();
    void restoreNamesWhatNoMessageSets();
    void restoreTakesAFileOfTheEditorsHistory();
    void everyCommandKeepsTheEditorsRule_data();
    void everyCommandKeepsTheEditorsRule();
};

// preset save reads the pedal with a single request and writes the fifteen values in the editor's
// file layout, then prints them in player units.
void TestCliFiles::presetSaveWritesTheEditorsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sound.txt");
    Fixture f;
    // 512 << 13 = 0x400000 is written as "00400000"; Low Pass 24 as "00000018", in hex; and the
    // pitch as "00200000".
    f.pedal->state().valueByAddress = {{Dry, 512u << 13}, {LowPass, 24}, {Wave2Pitch, 0x200000}};
    Run r = f.run({"preset", "save", path});
    QVERIFY2(r.code == ExitDone, qPrintable(r.err));
    QCOMPARE(f.messagesHex(), QStringList{"0200"});
    QCOMPARE(fileBytes(path), presetFile({{0, "00400000"}, {5, "00000018"}, {14, "00200000"}}));
    QVERIFY(r.out.startsWith(QStringLiteral("Dry: 512\nSub Mix: 0\n")));
    QVERIFY(r.out.contains(QStringLiteral("\nLow Pass: 24\n")));

    // The same save again with --json; the file name and all fifteen values are reported, the
    // pitch as -12.
    r = f.run({"preset", "save", "--json", path});
    const QJsonObject o = jsonObject(r.out);
    QCOMPARE(o.value("file").toString(), path);
    const QJsonArray saved = o.value("parameters").toArray();
    QCOMPARE(saved.size(), 15);
    QCOMPARE(saved.at(14).toObject().value("value"), QJsonValue(-12));
}

void TestCliFiles::presetLoadSendsTheChangedLiveValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<quint32>("pedalDry");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("said");
    // Dry 512, Low Pass 24 and Wave II Pitch -12; all other lines are zero.
    const QByteArray file = presetFile({{0, "00400000"}, {5, "00000018"}, {14, "00200000"}});
    // The request, then 01, the address and the value of each live value that changes.
    const QStringList unlocked{"--all-parameters"};
    // Dry and the pitch differ from the pedal and go out in parameter order; Low Pass differs too
    // but is only named on standard error.
    QTest::newRow("two live values change, Low Pass is not sent")
        << file << unlocked << 0u << QStringList{"0200", "01000B00400000", "01008900200000", "0200"}
        << "Dry: 512\nWave II Pitch: -12\n"
        << "the pedal's own settings, which the editor never sends: Low Pass";
    // Without --all-parameters Dry is named as locked and not sent, while the command still
    // returns ExitDone.
    QTest::newRow("Dry locked") << file << QStringList() << 0u
                                << QStringList{"0200", "01008900200000", "0200"}
                                << "Wave II Pitch: -12\n"
                                << "not sent, being locked: Dry (add --all-parameters";
    // The pedal already holds the file's Dry value (0x400000), so only the pitch is sent.
    QTest::newRow("the pedal holds Dry already")
        << file << unlocked << (512u << 13) << QStringList{"0200", "01008900200000", "0200"}
        << "Wave II Pitch: -12\n"
        << "Low Pass";
    // An all-zero file matches what this pedal holds, so only the request goes out and nothing is
    // reported on standard error.
    QTest::newRow("nothing changes") << presetFile({}) << unlocked << 0u << QStringList{"0200"}
                                     << "No value sent: the pedal holds the preset's live values "
                                        "already\n"
                                     << "";
}

// Loads the preset, checks the messages and the output, and then loads it again with --json to
// check that the second load sends nothing.
void TestCliFiles::presetLoadSendsTheChangedLiveValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(quint32, pedalDry);
    QFETCH(QStringList, messages);
    QFETCH(QString, printed);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath("sound.txt");
    QVERIFY(writeFile(path, file));
    Fixture f;
    // Dry is set in the simulator directly before each row's run.
    f.pedal->state().valueByAddress[Dry] = pedalDry;
    const Run r = f.run(QStringList{"preset", "load", path} + options);
    QVERIFY2(r.code == ExitDone, qPrintable(r.err));
    QCOMPARE(f.messagesHex(), messages);
    QCOMPARE(r.out, printed);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // Low Pass is 24 in the file but is never sent, so the pedal still holds 0.
    QCOMPARE(f.pedal->state().valueByAddress[LowPass], 0u);

    const Run json = f.run(QStringList{"preset", "load", "--json", path} + options);
    const QJsonObject o = jsonObject(json.out);
    QCOMPARE(o.value("effect").toString(), QStringLiteral("Gravoc MK3 0004"));
    // Sent now, the values are the pedal's: the second load sends none.
    QCOMPARE(o.value("sent").toArray().size(), 0);
}

void TestCliFiles::presetLoadChecksWhatThePedalTook_data()
{
    // ignoredAddress makes the pedal accept a message for that address without storing the value,
    // so the final request shows the old value.
    QTest::addColumn<int>("ignored"); // the address the pedal ignores; -1: none
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    // The pedal holds Dry 5 and Wave II Pitch 0; the preset has Dry 1 and Wave II Pitch -12.
    QTest::newRow("takes everything") << -1 << int(ExitDone) << "";
    // The pedal keeps 5 << 13, which the error reports as 5.
    QTest::newRow("ignores Dry's address")
        << int(Dry) << int(ExitPedalFailed)
        << "the pedal does not report what was sent: Dry (it reports 5)";
    QTest::newRow("ignores Wave II Pitch's address")
        << int(Wave2Pitch) << int(ExitPedalFailed)
        << "the pedal does not report what was sent: Wave II Pitch (it reports 0)";
    // Sub Mix is not in the preset's sends, so ignoring its address changes nothing.
    QTest::newRow("ignores an address the preset does not send")
        << int(SubMix) << int(ExitDone) << "";
}

// Runs load once in text form and once with --json; each run must fail exactly when the pedal
// ignored a value it was sent.
void TestCliFiles::presetLoadChecksWhatThePedalTook()
{
    QFETCH(int, ignored);
    QFETCH(int, code);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath("sound.txt");
    // "00002000" is 1 << 13, so Dry is 1; "00200000" is the pitch -12.
    QVERIFY(writeFile(path, presetFile({{0, "00002000"}, {14, "00200000"}})));
    Fixture f;
    // Dry 5 and pitch 0 differ from the file, so both values are sent.
    f.pedal->state().valueByAddress = {{Dry, 5u << 13}, {Wave2Pitch, 0x400000}};
    f.pedal->faults().ignoredAddress = ignored;
    const Run r = f.run({"preset", "load", "--all-parameters", path});
    QCOMPARE(r.code, code);
    // What went out is said as it goes; the pedal's record says whether it took it.
    QCOMPARE(r.out, QStringLiteral("Dry: 1\nWave II Pitch: -12\n"));
    QCOMPARE(f.messagesHex(), (QStringList{"0200", "01000B00002000", "01008900200000", "0200"}));
    if (said.isEmpty())
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    else
        QVERIFY2(r.err.contains(said), qPrintable(r.err));

    // With --json: the error object alone when the pedal did not take it all.
    f.pedal->state().valueByAddress = {{Dry, 5u << 13}, {Wave2Pitch, 0x400000}};
    // The state is reset first because the previous run may have stored the file's values, which
    // would leave nothing to send.
    const Run json = f.run({"preset", "load", "--json", "--all-parameters", path});
    QCOMPARE(json.code, code);
    const QJsonObject o = jsonObject(json.out);
    // JSON output carries either an error object or the sent list, never both.
    QCOMPARE(o.contains("error"), code != ExitDone);
    QCOMPARE(o.contains("sent"), code == ExitDone);
}

// Backs up state A, changes the pedal to B, restores, and compares what the pedal holds with A
// except for the values restore never sends.
void TestCliFiles::backupThenRestoreBringsTheStateBack()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.json");
    Fixture f;
    PedalState& state = f.pedal->state();
    setStateA(state);
    QCOMPARE(f.run({"backup", a}).code, int(ExitDone));
    // A copy taken after the backup; backup reads the pedal and does not change its state.
    const PedalState held = state;

    setStateB(state);
    // Clears the backup's messages so the list below holds the restore's messages only.
    f.pedal->clearReceived();
    // --all-parameters lets locked Dry go out.
    const Run r = f.run({"restore", "--all-parameters", a});
    QVERIFY2(r.code == ExitDone, qPrintable(r.err));
    // The request; the values that differ and a message may set, in parameter order (Dry 700,
    // Wave II Pitch +1); the assignments (Control I on Wave Clip, the remote on bypass); the
    // footswitch (short press preset, long press bypass); the request that checks them. Wave and
    // Low Pass are set on the pedal: named, never sent.
    QCOMPARE(f.messagesHex(), (QStringList{"0200", "01000B00578000", "01008900455558",
                                           "04010000010105FFFFFFFFFFFE", "080101", "0200"}));
    QCOMPARE(r.out,
             QStringLiteral("Dry: 700\nWave II Pitch: +1\n"
                            "Control I: Wave Clip\nControl II: not assigned\n"
                            "Control III: not assigned\nRemote: bypass\n"
                            "Footswitch mode: 3 (short press: preset, long press: bypass)\n"));
    // Values restore does not send are named on standard error with both the backup's value and
    // the pedal's value, and with the reason.
    QCOMPARE(r.err, QStringLiteral("gravoc: not restored: Wave (the backup holds off, the pedal "
                                   "on): set on the pedal; Low Pass (the backup holds 20, the "
                                   "pedal 3): set on the pedal\n"));
    QCOMPARE(state.assignFlags, held.assignFlags);
    QCOMPARE(state.assignAddresses, held.assignAddresses);
    QCOMPARE(state.footswitchMode, held.footswitchMode);
    // A as backed up, except for Wave and Low Pass, which keep B's values because they are never
    // sent.
    PedalState expected = held;
    expected.valueByAddress[Wave] = 0x400000;
    expected.valueByAddress[LowPass] = 3;
    QCOMPARE(state.valueByAddress, expected.valueByAddress);

    // Once more: the pedal holds the backup, so only the request goes out.
    f.pedal->clearReceived();
    const Run again = f.run({"restore", "--json", "--all-parameters", a});
    QCOMPARE(again.code, int(ExitDone));
    QCOMPARE(f.messagesHex(), QStringList{"0200"});
    const QJsonObject o = jsonObject(again.out);
    QCOMPARE(o.value("sent").toArray().size(), 0);
    // The assignments key is missing when no assignment message was needed.
    QVERIFY(!o.contains("assignments"));

    // The backup's JSON output is the file's content.
    const Run json = f.run({"backup", "--json", dir.filePath("c.json")});
    QCOMPARE(jsonObject(json.out).value("backup").toObject(),
             QJsonDocument::fromJson(fileBytes(dir.filePath("c.json"))).object());
}

void TestCliFiles::restoreRefusesWhatItCannotSend_data()
{
    // Control and Remote names change the assignments object; other names change a top-level
    // member; an empty name changes nothing.
    QTest::addColumn<QString>("member"); // a member of the backup made of the pedal, changed
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("pedalEffect");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("said");
    QTest::newRow("Control I on a parameter no knob takes")
        << "Control I" << QJsonValue("000B") << 4 << QStringList{}
        << "Control I is assigned to address 000B, which is none of the effect's assignable";
    QTest::newRow("the remote on a parameter")
        << "Remote" << QJsonValue("0105") << 4 << QStringList{}
        << "remote footswitch is assigned to address 0105, neither bypass nor preset";
    QTest::newRow("an effect not carried")
        << "effectNumber" << QJsonValue(7) << 4 << QStringList{}
        << "the backup is of effect 7, which this program does not carry";
    // The file itself is sound here; only the pedal's answer shows the other effect, so the
    // request goes out before the refusal.
    QTest::newRow("the pedal runs another effect")
        << "" << QJsonValue() << 5 << QStringList{"0200"}
        << "The backup was taken of effect 4 (Gravoc MK3 0004), but the pedal runs effect 5";
    // A footswitch mode out of range makes the whole file unreadable as a backup.
    QTest::newRow("a value out of range")
        << "footswitchMode" << QJsonValue(9) << 4 << QStringList{} << "is not a settings backup";
}

// Backs up A, edits one member of the file, puts the pedal in B on the row's effect, and expects a
// file problem with nothing sent.
void TestCliFiles::restoreRefusesWhatItCannotSend()
{
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(int, pedalEffect);
    QFETCH(QStringList, messages);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath("backup.json");
    Fixture f;
    setStateA(f.pedal->state());
    QCOMPARE(f.run({"backup", path}).code, int(ExitDone));
    QJsonObject backup = QJsonDocument::fromJson(fileBytes(path)).object();
    if (member.startsWith(QLatin1String("Control")) || member == QLatin1String("Remote")) {
        QJsonObject assignments = backup.value("assignments").toObject();
        assignments[member] = value;
        backup["assignments"] = assignments;
    } else if (!member.isEmpty()) {
        backup[member] = value;
    }
    QVERIFY(writeFile(path, QJsonDocument(backup).toJson()));
    // The pedal is changed after the backup so the file still describes A.
    setStateB(f.pedal->state());
    f.pedal->state().effectNumber = std::uint8_t(pedalEffect);
    // The backup's messages are dropped so the list holds only what restore sent.
    f.pedal->clearReceived();

    const Run r = f.run({"restore", path});
    QCOMPARE(r.code, int(ExitFileProblem));
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // Every refusal ends with this sentence, even when the request was sent.
    QVERIFY(r.err.contains(QStringLiteral("Nothing was sent.")));
    QCOMPARE(f.messagesHex(), messages);
}

// The pedal changes Dry while the restore is checking, so the check must find the difference and
// fail.
void TestCliFiles::restoreChecksWhatThePedalTook()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("backup.json");
    Fixture f;
    PedalState& state = f.pedal->state();
    setStateA(state);
    QCOMPARE(f.run({"backup", path}).code, int(ExitDone));
    setStateB(state);
    // The pedal loses Dry just as the checking request goes out: the seventh write, after the
    // first request and the one that confirms it, two values, the assignments and the
    // footswitch.
    int writes = 0;
    // The hook runs before each call, so Dry is zeroed before the checking request is written and
    // answered.
    f.driver.beforeCall = [&](SimulatedDriver::Call call) {
        if (call == SimulatedDriver::Call::Write && ++writes == 7)
            state.valueByAddress[Dry] = 0;
    };
    const Run r = f.run({"restore", "--all-parameters", path});
    // Exactly seven writes: nothing is sent after the checking request.
    QCOMPARE(writes, 7);
    QCOMPARE(r.code, int(ExitPedalFailed));
    QVERIFY2(r.err.contains(QStringLiteral("After the restore the pedal reports other values "
                                           "for: Dry")),
             qPrintable(r.err));
}

// Edits a backup of A so that it holds a Range value and a Control III assignment, then restores
// it onto a pedal that is still in A except for its assignment flags.
void TestCliFiles::restoreNamesWhatNoMessageSets()
{
    // The pedal reports Range, and may report Control III assigned, but no message of the editor
    // sets either: the restore sends the rest and names those two.
    QTemporaryDir dir;
    const QString path = dir.filePath("backup.json");
    Fixture f;
    setStateA(f.pedal->state());
    QCOMPARE(f.run({"backup", path}).code, int(ExitDone));
    QJsonObject backup = QJsonDocument::fromJson(fileBytes(path)).object();
    QJsonArray parameters = backup.value("parameters").toArray();
    // Range, parameter 10, is given as raw hex text; the pedal reports 0 for it.
    parameters[10] = QJsonObject{{"name", "Range"}, {"value", "00000004"}};
    backup["parameters"] = parameters;
    QJsonObject assignments = backup.value("assignments").toObject();
    assignments["Control III"] = "0105";
    backup["assignments"] = assignments;
    QVERIFY(writeFile(path, QJsonDocument(backup).toJson()));
    // The flags now differ from the backup's, so an assignment message is needed; the values all
    // match, so no value message goes out.
    f.pedal->state().assignFlags = {1, 0, 0, 0};
    f.pedal->clearReceived();

    const Run r = f.run({"restore", path});
    QVERIFY2(r.code == ExitDone, qPrintable(r.err));
    // The assignment message has the same bytes as the one from restoring A earlier, so the edited
    // Control III entry is not in it.
    QCOMPARE(f.messagesHex(), (QStringList{"0200", "04010000010105FFFFFFFFFFFE", "0200"}));
    QVERIFY2(r.err.contains(QStringLiteral(
                 "not restored: Range (the backup holds 4, the pedal 0): no message sets it; "
                 "Control III (the backup has it assigned to address 0105): no message sets it")),
             qPrintable(r.err));
}

// The editor's pedal history keeps backups: gravoc restore takes one by its path.
void TestCliFiles::restoreTakesAFileOfTheEditorsHistory()
{
    // Backs up A, keeps that backup in a pedal-history folder under the temporary folder, then
    // restores from the kept file.
    QTemporaryDir dir;
    Fixture f;
    PedalState& state = f.pedal->state();
    setStateA(state);
    const QString a = dir.filePath("a.json");
    QCOMPARE(f.run({"backup", a}).code, int(ExitDone));
    const PedalState held = state;
    // The backup file is read back as the history code reads it before it is kept.
    const DeviceBackupResult taken = readDeviceBackupFile(a);
    QVERIFY(taken.backup);
    const PedalHistoryKept kept = keepInPedalHistory(pedalHistoryFolder(dir.path()), *taken.backup);
    QVERIFY2(kept.kept, qPrintable(kept.reason));
    // Kept files get names that start with "settings-".
    QVERIFY(QFileInfo(kept.path).fileName().startsWith(QStringLiteral("settings-")));

    setStateB(state);
    const Run r = f.run({"restore", "--all-parameters", kept.path});
    QVERIFY2(r.code == ExitDone, qPrintable(r.err));
    // All but Wave and Low Pass, which are set on the pedal.
    PedalState expected = held;
    expected.valueByAddress[Wave] = 0x400000;
    expected.valueByAddress[LowPass] = 3;
    QCOMPARE(state.valueByAddress, expected.valueByAddress);
    QCOMPARE(state.footswitchMode, held.footswitchMode);
}

// The editor's rule for what a message may set holds in gravoc: a level is sent, a locked dial
// only with --all-parameters, the pedal's own settings (Low Pass) and Range never. set refuses
// what it would not send; preset load and restore name it, with the reason.
void TestCliFiles::everyCommandKeepsTheEditorsRule_data()
{
    // Each row pairs a command and a parameter index with whether --all-parameters is given,
    // whether a message for that parameter must go out, and the text expected when it does not.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("said"); // on standard error, when not sent
    // Five rows for each of the three commands.
    for (const char* command : {"set", "preset load", "restore"}) {
        const QString c = QLatin1String(command);
        const bool set = c == QLatin1String("set");
        // Index 11 is Input Level, a level that is sent even without --all-parameters.
        QTest::newRow(qPrintable(c + QStringLiteral(", a level")))
            << c << 11 << false << true << QString();
        // Index 0 is Dry, locked until --all-parameters; restore names it with both values, 600
        // and 300.
        QTest::newRow(qPrintable(c + QStringLiteral(", a locked dial")))
            << c << 0 << false << false
            << (set                             ? QStringLiteral("Dry is locked, as in the editor")
                : c == QLatin1String("restore") ? QStringLiteral("Dry (the backup holds 600, "
                                                                 "the pedal 300): locked")
                                                : QStringLiteral("being locked: Dry"));
        QTest::newRow(qPrintable(c + QStringLiteral(", a locked dial, --all-parameters")))
            << c << 0 << true << true << QString();
        // Index 5 is Low Pass, never sent even when unlocked.
        QTest::newRow(qPrintable(c + QStringLiteral(", the pedal's own setting")))
            << c << 5 << true << false
            << (set ? QStringLiteral("Low Pass is the pedal's own setting")
                : c == QLatin1String("restore") ? QStringLiteral("Low Pass (the backup holds "
                                                                 "10, the pedal 20): set on "
                                                                 "the pedal")
                                                : QStringLiteral("editor never sends: Low "
                                                                 "Pass"));
        // Index 10 is Range, which has no address, so no message can set it.
        QTest::newRow(qPrintable(c + QStringLiteral(", no address")))
            << c << 10 << true << false
            << (set                             ? QStringLiteral("Range has no address")
                : c == QLatin1String("restore") ? QStringLiteral("Range (the backup holds 5, "
                                                                 "the pedal 0): no message "
                                                                 "sets it")
                                                : QStringLiteral("editor never sends: Range"));
    }
}

// Puts the target value where the command reads it (arguments, preset file or backup), leaves the
// pedal on the other value, and checks whether a message went out and what the pedal holds.
void TestCliFiles::everyCommandKeepsTheEditorsRule()
{
    QFETCH(QString, command);
    QFETCH(int, parameter);
    QFETCH(bool, unlocked);
    QFETCH(bool, sent);
    QFETCH(QString, said);
    // Levels use 600 << 13 and 300 << 13, which print as 600 and 300; Low Pass uses 10 and 20 and
    // Range 5 and 0, as raw values.
    const std::uint32_t target = parameter == 5 ? 10 : parameter == 10 ? 5 : 600u << 13;
    const std::uint32_t other = parameter == 5 ? 20 : parameter == 10 ? 0 : 300u << 13;
    QTemporaryDir dir;
    Fixture f;
    PedalState& state = f.pedal->state();
    // Range is kept in state.range because it has no address in valueByAddress; hold and held both
    // follow this split.
    const auto hold = [&](std::uint32_t value) {
        if (parameter == 10)
            state.range = value;
        else
            state.valueByAddress[state.parameterAddresses[std::size_t(parameter)]] = value;
    };
    const auto held = [&] {
        return parameter == 10
                   ? state.range
                   : state.valueByAddress[state.parameterAddresses[std::size_t(parameter)]];
    };
    QStringList arguments;
    const QString name(ParameterSet::info(parameter).windowName);
    if (command == QLatin1String("set")) {
        // The target is printed in the player's units, the form set's arguments take.
        arguments = {"set", name, playerValueText(parameter, target)};
    } else if (command == QLatin1String("preset load")) {
        const QString path = dir.filePath("p.txt");
        // Eight hex digits, as in the file: 600 << 13 = 0x4B0000 becomes "004B0000".
        QVERIFY(writeFile(path, presetFile({{parameter, hexNumber(target, 8).toLatin1()}})));
        arguments = {"preset", "load", path};
    } else {
        // For restore the pedal holds the target when the backup is taken, then hold(other) below
        // makes it differ.
        hold(target);
        const QString path = dir.filePath("b.json");
        QCOMPARE(f.run({"backup", path}).code, int(ExitDone));
        arguments = {"restore", path};
    }
    hold(other);
    // The option goes right after the first word, before any action word or file.
    if (unlocked)
        arguments.insert(1, QStringLiteral("--all-parameters"));
    // Clears the backup's messages so the search below looks only at this run's messages.
    f.pedal->clearReceived();
    const Run r = f.run(arguments);

    // A value message for the parameter starts with 01 and its four-digit address.
    const QString prefix = QStringLiteral("01") + hexNumber(state.parameterAddresses[parameter], 4);
    bool messageSent = false;
    for (const QString& m : f.messagesHex())
        messageSent = messageSent || m.startsWith(prefix);
    QCOMPARE(messageSent, sent);
    // The pedal ends on the target only when the message was sent; otherwise it still holds the
    // other value.
    QCOMPARE(held(), sent ? target : other);
    if (sent) {
        QVERIFY2(r.code == ExitDone, qPrintable(r.err));
        QCOMPARE(r.err, QString());
    } else {
        // set refuses with a usage error, while preset load and restore finish with ExitDone and
        // name the value they did not send.
        QCOMPARE(r.code, command == QLatin1String("set") ? int(ExitUsage) : int(ExitDone));
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
    }
}

QTEST_GUILESS_MAIN(TestCliFiles)
#include "tst_cli_files.moc"
