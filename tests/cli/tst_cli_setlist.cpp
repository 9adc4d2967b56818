// gravoc setlist show and play against the simulated pedal: the list as read, each Return's step
// with the exact bytes sent, the pedal's record as the confirmation, and a step it does not
// confirm.

#include "CliFixture.h"
#include "TestFiles.h"
#include "presets/SetList.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;
using namespace gravoc::cli;
using namespace gravoc::test;

namespace {

// The carried effect's addresses of the values the presets below change.
constexpr std::uint16_t DryAddress = 0x000B;
constexpr std::uint16_t InputLevelAddress = 0x000A;
constexpr std::uint16_t WaveClipAddress = 0x0105;

constexpr std::uint32_t level(int l)
{
    return std::uint32_t(l) << 13;
}

// A preset that holds what the simulated pedal holds at its start (every value 0), but for its
// Input Level and Wave Clip, and Dry, which is locked unless --all-parameters.
SetListEntry entry(const QString& name, int inputLevel, int waveClip, int dry = 0)
{
    SetListEntry e{name, {}, {}};
    e.values[places::InputLevel] = level(inputLevel);
    e.values[12] = level(waveClip);
    e.values[places::Dry] = level(dry);
    return e;
}

// The live parameter message: 01, the address, the value.
QString live(std::uint16_t address, std::uint32_t value)
{
    return QStringLiteral("01%1%2")
        .arg(address, 4, 16, QLatin1Char('0'))
        .arg(value, 8, 16, QLatin1Char('0'))
        .toUpper();
}

// A set list of three presets written in the folder; its path.
QString writeShow(const QTemporaryDir& dir, const QList<SetListEntry>& entries)
{
    const QString path = dir.filePath(QStringLiteral("show.json"));
    QString reason;
    return writeSetListFile(path, SetList{entries}, &reason) ? path : QString();
}

const QList<SetListEntry> Show = {entry(QStringLiteral("Fat Octave"), 512, 100),
                                  entry(QStringLiteral("Clean"), 300, 100),
                                  entry(QStringLiteral("Lead"), 900, 40, 700)};

} // namespace

class TestCliSetList : public QObject {
    Q_OBJECT
private slots:
    // show lists the presets in their order and says where a preset's file went; nothing goes
    // to the pedal.
    void showListsThePresets()
    {
        QTemporaryDir dir;
        QList<SetListEntry> entries = Show;
        entries[0].file = dir.filePath(QStringLiteral("Fat Octave.txt"));
        entries[1].file = dir.filePath(QStringLiteral("Clean.txt"));
        // Fat Octave's file holds other values now; Clean's is gone; Lead came from no file.
        QVERIFY(writeFile(entries[0].file, QByteArray("\xEF\xBB\xBF") +
                                               QList<QByteArray>(15, "00000000").join('\r')));
        const QString path = writeShow(dir, entries);
        Fixture f;
        const Run r = f.run({"setlist", "show", path});
        QCOMPARE(r.code, int(ExitDone));
        QCOMPARE(r.out,
                 QStringLiteral("1  Fat Octave  (its preset file holds other values now; the list "
                                "plays the values it keeps)\n"
                                "2  Clean  (its preset file is gone; the list plays the values it "
                                "keeps)\n"
                                "3  Lead\n"));
        QVERIFY(f.pedal->messages().isEmpty());

        const Run json = f.run({"setlist", "show", "--json", path});
        QCOMPARE(json.code, int(ExitDone));
        const QJsonArray presets =
            QJsonDocument::fromJson(json.out.toUtf8()).object()["presets"].toArray();
        QCOMPARE(presets.size(), 3);
        QStringList states;
        for (const QJsonValue& p : presets)
            states << p["fileState"].toString();
        QCOMPARE(states, (QStringList{"changed", "gone", "none"}));
        QCOMPARE(presets[2]["position"].toInt(), 3);
        QCOMPARE(presets[2]["parameters"][11]["value"].toInt(), 900);
    }

    // Each Return sends the next preset's values that differ from the pedal's, and reads the
    // pedal's record to confirm them; b steps back, a number jumps, q ends.
    void playStepsOnReturn_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("inputLevelAfter");
        const QString r0 = "0200";
        QTest::newRow("two Returns")
            << QStringList{"", ""} << QStringList{r0,
                                                  live(InputLevelAddress, level(512)),
                                                  live(WaveClipAddress, level(100)),
                                                  r0,
                                                  live(InputLevelAddress, level(300)),
                                                  r0}
            << "1/3 Fat Octave: 2 sent, confirmed by the pedal\n"
               "2/3 Clean: 1 sent, confirmed by the pedal\n"
            << 300;
        QTest::newRow("back, a number, q")
            << QStringList{"", "", "b", "3", "q", ""}
            << QStringList{r0,
                           live(InputLevelAddress, level(512)),
                           live(WaveClipAddress, level(100)),
                           r0,
                           live(InputLevelAddress, level(300)),
                           r0,
                           live(InputLevelAddress, level(512)),
                           r0,
                           live(InputLevelAddress, level(900)),
                           live(WaveClipAddress, level(40)),
                           r0}
            << "1/3 Fat Octave: 2 sent, confirmed by the pedal\n"
               "2/3 Clean: 1 sent, confirmed by the pedal\n"
               "1/3 Fat Octave: 1 sent, confirmed by the pedal\n"
               "3/3 Lead: 2 sent, confirmed by the pedal; not sent: Dry (locked)\n"
            << 900;
        QTest::newRow("Return after the last ends")
            << QStringList{"3", "", "2"}
            << QStringList{r0, live(InputLevelAddress, level(900)),
                           live(WaveClipAddress, level(40)), r0}
            << "3/3 Lead: 2 sent, confirmed by the pedal; not sent: Dry (locked)\n"
            << 900;
        QTest::newRow("no line at all") << QStringList{} << QStringList{r0} << "" << 0;
    }
    void playStepsOnReturn()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, messages);
        QFETCH(QString, out);
        QFETCH(int, inputLevelAfter);
        QTemporaryDir dir;
        const QString path = writeShow(dir, Show);
        Fixture f;
        f.input = typed;
        const Run r = f.run({"setlist", "play", path});
        QVERIFY2(r.code == ExitDone, qPrintable(r.err));
        QCOMPARE(f.messagesHex(), messages);
        QCOMPARE(r.out, out);
        QCOMPARE(f.valueAt(places::InputLevel), level(inputLevelAfter));
        QVERIFY2(r.err.contains("Next: 1/3 Fat Octave (Return)"), qPrintable(r.err));
    }

    // With --all-parameters the locked Dry goes out too, and is asked for.
    void allParametersSendsTheLockedDials()
    {
        QTemporaryDir dir;
        Fixture f;
        f.input = {"3"};
        const Run r = f.run({"setlist", "play", "--all-parameters", writeShow(dir, Show)});
        QVERIFY2(r.code == ExitDone, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("3/3 Lead: 3 sent, confirmed by the pedal\n"));
        QCOMPARE(f.valueAt(places::Dry), level(700));
        QVERIFY(f.messagesHex().contains(live(DryAddress, level(700))));
    }

    // A pedal that takes the message but not the value: the step is marked at once, in words,
    // the play goes on to the next Return, and the run ends with exit code 3.
    void aStepThePedalDoesNotConfirmIsMarked()
    {
        QTemporaryDir dir;
        Fixture f;
        f.pedal->faults().ignoredAddress = InputLevelAddress;
        f.input = {"", ""};
        const Run r = f.run({"setlist", "play", writeShow(dir, Show)});
        QCOMPARE(r.code, int(ExitPedalFailed));
        QCOMPARE(r.out,
                 QStringLiteral("1/3 Fat Octave: 2 sent, NOT CONFIRMED: Input Level: the pedal "
                                "has 0, the preset 512\n"
                                "2/3 Clean: 1 sent, NOT CONFIRMED: Input Level: the pedal has 0, "
                                "the preset 300\n"));
        QVERIFY2(r.err.contains("gravoc: step 1 (Fat Octave) is not confirmed: Input Level: the "
                                "pedal has 0, the preset 512"),
                 qPrintable(r.err));
        // Wave Clip, which it took, holds the second step's value.
        QCOMPARE(f.valueAt(12), level(100));

        f.input = {""};
        const Run json = f.run({"setlist", "play", "--json", writeShow(dir, Show)});
        QCOMPARE(json.code, int(ExitPedalFailed));
        QVERIFY(QJsonDocument::fromJson(json.out.toUtf8()).object().contains("error"));
    }

    // The list keeps the values: its preset files renamed or deleted, it plays as before.
    void aLostPresetFileStillPlays()
    {
        QTemporaryDir dir;
        const QString preset = dir.filePath(QStringLiteral("Fat Octave.txt"));
        QList<QByteArray> lines(15, "00000000");
        lines[places::InputLevel] = "00400000";
        QVERIFY(writeFile(preset, "\xEF\xBB\xBF" + lines.join('\r')));
        QString why;
        const std::optional<SetListEntry> fat = setListEntryOfPresetFile(preset, &why);
        QVERIFY2(fat, qPrintable(why));
        const QString path = writeShow(dir, {*fat});
        QVERIFY(QFile::remove(preset));
        Fixture f;
        f.input = {""};
        const Run r = f.run({"setlist", "play", path});
        QVERIFY2(r.code == ExitDone, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("1/1 Fat Octave: 1 sent, confirmed by the pedal\n"));
        QCOMPARE(f.valueAt(places::InputLevel), level(512));
    }

    // A file that is no set list, or a wrong command line, sends nothing.
    void refusalsSendNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("not JSON") << QStringList{"play"} << QByteArray("{") << int(ExitFileProblem)
                                  << "is not a set list. It is not JSON";
        QTest::newRow("a backup")
            << QStringList{"play"}
            << QByteArray(R"({"format": "Gravoc MK3 settings backup", "version": 1})")
            << int(ExitFileProblem) << "Its \"format\" is not \"Gravoc MK3 set list\"";
        QTest::newRow("no preset")
            << QStringList{"play"}
            << QByteArray(R"({"format": "Gravoc MK3 set list", "version": 1, "presets": []})")
            << int(ExitFileProblem) << "holds no preset to play";
        QTest::newRow("another word") << QStringList{"keep"} << QByteArray() << int(ExitUsage)
                                      << "setlist takes show FILE or play FILE";
    }
    void refusalsSendNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.json"));
        QVERIFY(writeFile(path, file));
        Fixture f;
        f.input = {"", ""};
        const Run r = f.run(QStringList{"setlist"} + arguments + QStringList{path});
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QVERIFY(f.pedal->messages().isEmpty());
    }

    // A word that is no step is said, and the play waits for the next line.
    void aWordThatIsNoStep()
    {
        QTemporaryDir dir;
        Fixture f;
        f.input = {"next", "7", ""};
        const Run r = f.run({"setlist", "play", writeShow(dir, Show)});
        QVERIFY2(r.code == ExitDone, qPrintable(r.err));
        QVERIFY2(r.err.contains("gravoc: \"next\" is no step: Return, b, 1 to 3 or q"),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("gravoc: the set list has presets 1 to 3"), qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("1/3 Fat Octave: 2 sent, confirmed by the pedal\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliSetList)
#include "tst_cli_setlist.moc"
