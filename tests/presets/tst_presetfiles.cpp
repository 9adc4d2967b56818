/*
 * Checks the preset file functions on their own, without a window. Saving goes from a ParameterSet
 * through presetText to presetFileBytes; loading goes from file bytes through presetFileLines to
 * parsePresetLines. parsePresetLines returns a PresetParse that holds either the fifteen values or
 * a refusal naming the first bad line. The same lines feed presetLogEntry, which writes the
 * debug-console entry. The file also checks the save path's extension rule, how EditorFolders lays
 * out its folders, the makeFolder and writeWholeFile results, and which parameters isLiveParameter
 * marks as ones the editor sends.
 */
#include "parameters/MessageRule.h"
#include "presets/PresetFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;

namespace {

// Returns an empty array when the file cannot be opened, so a comparison against expected bytes
// fails.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A value each parameter can take, a different one on most lines.
const QList<QByteArray> PossibleLines = {
    "00000000", "00100000", "00200000", "007FE000", "00600000", "00000018", "00000010", "0000000C",
    "00800000", "00000001", "00000010", "00002000", "00400000", "007FE000", "00455558"};

// The first `count` of those lines, joined by sep.
QByteArray presetLines(const QByteArray& sep, int count = ParameterCount)
{
    // Gives no mark and no break after the last line. A count of 14 drops the pitch line.
    return PossibleLines.mid(0, count).join(sep);
}

// The lines joined by CR, with line `index` (from 0) holding `value`.
QByteArray withLine(int index, const QByteArray& value)
{
    // The lines are joined by CR without the mark. All the other lines stay at values their
    // parameters can take.
    QList<QByteArray> lines = PossibleLines;
    lines[index] = value;
    return lines.join('\r');
}

} // namespace

// Every slot calls the preset functions directly, and no window is built.
class TestPresetFiles : public QObject {
    Q_OBJECT

private slots:
    void presetBytes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray bom("\xEF\xBB\xBF");
        QByteArray zeros = bom;
        // Fourteen lines end with CR and the last one has none, giving 3 + 15 × 8 + 14 = 137
        // bytes.
        for (int n = 0; n < 14; ++n)
            zeros += "00000000\r";
        zeros += "00000000";
        QTest::newRow("all values 0") << -1 << 0u << zeros;
        QByteArray wave = zeros;
        wave.replace(3 + 4 * 9, 8, "00600000"); // line 5
        QTest::newRow("paramWave switched off") << 4 << 0x600000u << wave;
        QByteArray top = zeros;
        top.replace(3 + 14 * 9, 8, "FFFFFFFF"); // line 15, upper-case digits
        QTest::newRow("paramWave2Pitch all ones") << 14 << 0xFFFFFFFFu << top;
    }
    void presetBytes()
    {
        QFETCH(int, index);
        QFETCH(quint32, value);
        QFETCH(QByteArray, expected);
        ParameterSet p;
        for (int n = 0; n < ParameterCount; ++n)
            p.setValue(n, 0);
        p.setValue(index, value);
        // The bytes come from the parameters through presetText and then presetFileBytes, which is
        // the path a save takes.
        const QByteArray bytes = presetFileBytes(presetText(p));
        QCOMPARE(bytes.size(), 137);
        QCOMPARE(bytes, expected);
    }

    // However the lines end, the same lines and the same log entry.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("CR, with the mark") << bom + presetLines("\r");
        QTest::newRow("CR LF") << bom + presetLines("\r\n");
        QTest::newRow("LF") << bom + presetLines("\n");
        QTest::newRow("LF, without the mark") << presetLines("\n");
        QTest::newRow("CR LF, a break at the end") << bom + presetLines("\r\n") + "\r\n";
    }
    void lineEnds()
    {
        QFETCH(QByteArray, content);
        // Each form, with or without the mark and with one break at the end, gives exactly fifteen
        // lines. A second break counts as a sixteenth line, as the refusals show.
        const QStringList lines = presetFileLines(content);
        QCOMPARE(lines.size(), ParameterCount);
        QCOMPARE(lines.at(0), QStringLiteral("00000000"));
        QCOMPARE(lines.at(14), QStringLiteral("00455558"));
        QString expected;
        // The log entry is the same for every form: each line followed by CR LF.
        for (const QByteArray& line : presetLines("\n").split('\n'))
            expected += QString::fromLatin1(line) + QStringLiteral("\r\n");
        QCOMPARE(presetLogEntry(lines), expected);
        const PresetParse parse = parsePresetLines(lines);
        QVERIFY2(parse.values.has_value(), qPrintable(parse.refusal));
        QCOMPARE(parse.values->at(1), 0x00100000u);
        QCOMPARE(parse.values->at(14), 0x00455558u);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("names");
        // These rows have no mark, so line n (from 0) starts at byte 9n.
        QByteArray lines = presetLines("\r");
        QTest::newRow("empty") << QByteArray() << "Line 1 (Dry) is missing";
        QTest::newRow("fourteen lines")
            << presetLines("\r", 14) << "Line 15 (Wave II Pitch) is missing";
        QTest::newRow("sixteen lines") << lines + "\r00000000"
                                       << "Line 16 is one too many";
        QTest::newRow("an empty last line") << lines + "\r\r"
                                            << "Line 16 is one too many";
        QByteArray seven = lines;
        seven.remove(2 * 9, 1); // line 3 loses a digit
        QTest::newRow("seven digits") << seven << "Line 3 (-1 OCT) is not 8 hex digits";
        QByteArray nonHex = lines;
        nonHex[5 * 9 + 2] = 'G'; // line 6
        QTest::newRow("not hex") << nonHex << "Line 6 (Low Pass) is not 8 hex digits";
        QByteArray blank = lines;
        blank[0] = ' ';
        QTest::newRow("a blank") << blank << "Line 1 (Dry) is not 8 hex digits";
        QTest::newRow("nine digits") << "000000000\r" + lines.mid(9) << "Line 1 (Dry)";
    }
    void refusals()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, names);
        const PresetParse parse = parsePresetLines(presetFileLines(content));
        QVERIFY(!parse.values.has_value());
        QVERIFY2(parse.refusal.contains(names), qPrintable(parse.refusal));
    }

    // Each value must be one its parameter can take; the first line that holds another is named,
    // with its parameter as the settings window shows it.
    void values_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal"); // empty: taken
        QList<QByteArray> ones;
        for (int n = 0; n < ParameterCount; ++n)
            ones << "FFFFFFFF";
        QTest::newRow("all ones") << ones.join('\r') << "Line 1 (Dry) holds FFFFFFFF";
        // 007FE000 is the highest level taken, and the next row's 007FE001 is refused.
        QTest::newRow("top level") << withLine(13, "007FE000") << QString();
        QTest::newRow("one past the top level")
            << withLine(13, "007FE001") << "Line 14 (Wave II Level) holds 007FE001";
        QTest::newRow("Sub Mix past the top")
            << withLine(1, "00800000") << "Line 2 (Sub Mix) holds 00800000";
        QTest::newRow("Low Pass 24") << withLine(5, "00000018") << QString();
        QTest::newRow("Low Pass 25")
            << withLine(5, "00000019") << "Line 6 (Low Pass) holds 00000019";
        QTest::newRow("High Pass 16") << withLine(6, "00000010") << QString();
        QTest::newRow("High Pass 17")
            << withLine(6, "00000011") << "Line 7 (High Pass) holds 00000011";
        QTest::newRow("Attack 12") << withLine(7, "0000000C") << QString();
        QTest::newRow("Attack 13") << withLine(7, "0000000D") << "Line 8 (Attack) holds 0000000D";
        QTest::newRow("Range 17") << withLine(10, "00000011") << "Line 11 (Range) holds 00000011";
        QTest::newRow("Wave on") << withLine(4, "00400000") << QString();
        QTest::newRow("Wave neither") << withLine(4, "00000001") << "Line 5 (Wave) holds 00000001";
        // What the editor saves before a Request or a preset has set anything.
        QList<QByteArray> zeros;
        for (int n = 0; n < ParameterCount; ++n)
            zeros << "00000000";
        QTest::newRow("the starting values, all 0") << zeros.join('\r') << QString();
        QTest::newRow("Balance off") << withLine(8, "00000000") << QString();
        QTest::newRow("Balance neither")
            << withLine(8, "00400000") << "Line 9 (Balance) holds 00400000";
        QTest::newRow("Split off") << withLine(9, "00000000") << QString();
        QTest::newRow("Split neither")
            << withLine(9, "00000002") << "Line 10 (Split) holds 00000002";
        // The lowest and highest pitches parse, while a value between two rows of the pitch list
        // does not.
        QTest::newRow("lowest pitch") << withLine(14, "00200000") << QString();
        QTest::newRow("highest pitch") << withLine(14, "00800000") << QString();
        QTest::newRow("pitch between two rows")
            << withLine(14, "00400001") << "Line 15 (Wave II Pitch) holds 00400001";
        QTest::newRow("pitch all ones")
            << withLine(14, "FFFFFFFF") << "Line 15 (Wave II Pitch) holds FFFFFFFF";
    }
    void values()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        const PresetParse parse = parsePresetLines(presetFileLines(content));
        // Rows with an empty refusal must parse, and their values are not checked further.
        if (refusal.isEmpty()) {
            QVERIFY2(parse.values.has_value(), qPrintable(parse.refusal));
            return;
        }
        QVERIFY(!parse.values.has_value());
        // Refusal text may go on past the named line, so only its start is compared.
        QVERIFY2(parse.refusal.startsWith(refusal), qPrintable(parse.refusal));
    }

    void extension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("none typed") << "/p/bass"
                                    << "/p/bass.txt";
        QTest::newRow("txt typed") << "/p/bass.txt"
                                   << "/p/bass.txt";
        QTest::newRow("another kept") << "/p/bass.preset"
                                      << "/p/bass.preset";
        // A point in a folder name does not count as an extension, so ".txt" is still added.
        QTest::newRow("a point in the folder") << "/p.d/bass"
                                               << "/p.d/bass.txt";
        // As the save dialog adds its default suffix: never to a name with a point, so the name
        // its question was about is the one written.
        QTest::newRow("a point at the end") << "/p/bass."
                                            << "/p/bass.";
        QTest::newRow("a name that starts with a point") << "/p/.bass"
                                                         << "/p/.bass";
    }
    void extension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(withPresetExtension(chosen), saved);
    }

    void folders()
    {
        QTemporaryDir dir;
        // The three folders nest under the given root: maker, then product, then Preset.
        const EditorFolders folders(dir.path());
        QCOMPARE(folders.maker(), dir.path() + QStringLiteral("/KORVA"));
        QCOMPARE(folders.product(), dir.path() + QStringLiteral("/KORVA/Gravoc MK3"));
        QCOMPARE(folders.preset(), dir.path() + QStringLiteral("/KORVA/Gravoc MK3/Preset"));
        QString reason;
        // A missing folder is made with the missing ones above it; an existing one is kept.
        QVERIFY(makeFolder(folders.preset(), &reason));
        QVERIFY(QFileInfo(folders.preset()).isDir());
        QFile kept(folders.preset() + QStringLiteral("/kept.txt"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        // Running it again on an existing folder succeeds and keeps that folder's contents.
        QVERIFY(makeFolder(folders.preset(), &reason));
        QVERIFY(kept.exists());
        QVERIFY(reason.isEmpty());
        // A file where the folder belongs.
        const QString blocked = dir.filePath(QStringLiteral("blocked"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Both a folder below a plain file and the plain file's own path fail, and each failure
        // fills in the reason.
        QVERIFY(!makeFolder(blocked + QStringLiteral("/below"), &reason));
        QVERIFY(!reason.isEmpty());
        QVERIFY(!makeFolder(blocked, &reason));
        QVERIFY2(reason.contains(QStringLiteral("not a folder")), qPrintable(reason));
    }

    // A save replaces the file whole and leaves nothing beside it; one that cannot be made says
    // why.
    void savesWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preset.txt"));
        QString reason;
        // The second write replaces "old" entirely. Afterwards only preset.txt is in the folder,
        // so no side file is left.
        QVERIFY(writeWholeFile(path, "old", &reason));
        QVERIFY(writeWholeFile(path, "new", &reason));
        QCOMPARE(fileBytes(path), QByteArray("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"preset.txt"});
        QVERIFY(reason.isEmpty());
        // A write into a folder that does not exist fails with a reason and leaves no file behind.
        QVERIFY(!writeWholeFile(dir.filePath(QStringLiteral("missing/preset.txt")), "x", &reason));
        QVERIFY(!reason.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"preset.txt"});
    }

    void liveParameters()
    {
        QStringList live;
        for (int n = 0; n < ParameterCount; ++n) {
            if (isLiveParameter(n))
                live << QString(ParameterSet::info(n).objectName);
        }
        // Eight parameters are live. Dry, Input Level and Wave II Pitch are among them, and Wave
        // and Balance are not, matching which values the window sends after a load.
        QCOMPARE(live, QStringList({"paramDry", "paramSubMix", "paramMinus1Oct", "paramMinus2Oct",
                                    "paramInputLevel", "paramWaveClip", "paramWave2Level",
                                    "paramWave2Pitch"}));
    }
};

// No application with widgets is needed, since these functions touch no window.
QTEST_GUILESS_MAIN(TestPresetFiles)
#include "tst_presetfiles.moc"
