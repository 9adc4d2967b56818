// gravoc preset list: the editor's preset library, read from the preset folder under the documents
// folder that the editor and gravoc share, with its favourites, tags and notes; plain and --json.
// It never opens the pedal.

#include "CliFixture.h"
#include "device/HexText.h"
#include "presets/PresetLibrary.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;
using namespace gravoc::cli;

namespace {

// Builds a preset file's bytes: a UTF-8 byte-order mark, then one hexNumber of width 8 for each
// parameter, joined by carriage returns with none after the last. Fat Octave's level 0x00200000 is
// 256 << 13, which the JSON test reads back as 256.
QByteArray presetBytes(std::uint32_t level)
{
    QList<QByteArray> lines;
    // A level for each level, the steps and switches 0, Wave on, Wave II Pitch unshifted.
    for (int n = 0; n < ParameterCount; ++n) {
        // By precedence the first test picks places 4 and 14, and only otherwise do places 5 to 10
        // get 0; every other place gets level.
        const std::uint32_t value = n == 4 || n == 14 ? 0x00400000 : n >= 5 && n <= 10 ? 0 : level;
        lines << hexNumber(value, 8).toLatin1();
    }
    return "\xEF\xBB\xBF" + lines.join('\r');
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, since the preset folder under the temporary home does not
    // exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // On failure QVERIFY returns only from this helper, and the test that called it is still
    // marked failed.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestCliPresetList : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test function, so all three tests see the same files and the same
    // favourite, tags, notes, effect and folders.
    void initTestCase()
    {
        // A home of its own: the documents folder is <home>/Documents.
        qputenv("HOME", m_home.path().toUtf8());
        // Keeps the configuration location inside the temporary home as well.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toUtf8());
        // Asked only after the environment is set, so the folder follows the temporary home; the
        // check below stops the run before any file could be written outside it.
        m_folder = EditorFolders().preset();
        QVERIFY(m_folder.startsWith(m_home.path()));
        writeFile(in(QStringLiteral("Fat Octave.txt")), presetBytes(0x00200000));
        writeFile(in(QStringLiteral("Clean.txt")), presetBytes(0));
        writeFile(in(QStringLiteral("Broken.txt")), "not a preset");
        // Lies outside the preset folder and is listed only because of addFolder below; its level
        // 0x007FE000 is 1023 << 13.
        writeFile(m_other.filePath(QStringLiteral("Old.txt")), presetBytes(0x007FE000));
        PresetLibrary library(m_folder);
        library.reload();
        QString reason;
        QVERIFY(library.setFavourite(in(QStringLiteral("Clean.txt")), true, &reason));
        QVERIFY(library.setTags(in(QStringLiteral("Fat Octave.txt")),
                                {QStringLiteral("bass"), QStringLiteral("live")}, &reason));
        QVERIFY(library.setNotes(in(QStringLiteral("Fat Octave.txt")), QStringLiteral("verse"),
                                 &reason));
        QVERIFY(library.setEffect(in(QStringLiteral("Fat Octave.txt")),
                                  QStringLiteral("Gravoc MK3 0004"), &reason));
        // With this folder the JSON lists two folders and four presets.
        QVERIFY(library.addFolder(m_other.path(), &reason));
    }

    void plainListsOnePresetALine()
    {
        Fixture f;
        const Run r = f.run({QStringLiteral("preset"), QStringLiteral("list")});
        QCOMPARE(r.code, int(ExitDone));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // Three files in the preset folder plus Old from the added folder.
        QCOMPARE(lines.size(), 4);
        // name, effect, date, favourite, tags, file; favourites first, then by name.
        const auto fields = [&](int n) { return lines[n].split('\t'); };
        QCOMPARE(fields(0).value(0), QStringLiteral("Clean"));
        QCOMPARE(fields(0).value(3), QStringLiteral("favourite"));
        // Clean comes first as the favourite; the rest follow by name, so Broken sorts before Fat
        // Octave and Old.
        QCOMPARE(fields(1).value(0), QStringLiteral("Broken"));
        QCOMPARE(fields(1).value(1), QStringLiteral("not a preset"));
        QCOMPARE(fields(2).mid(0, 2), (QStringList{"Fat Octave", "Gravoc MK3 0004"}));
        QCOMPARE(fields(2).value(4), QStringLiteral("bass, live"));
        QCOMPARE(fields(2).value(5),
                 QDir::toNativeSeparators(in(QStringLiteral("Fat Octave.txt"))));
        // Old was never given an effect, so its second column holds the unknown-effect text.
        QCOMPARE(fields(3).mid(0, 2), (QStringList{"Old", QString::fromUtf8(UnknownEffectText)}));
        QCOMPARE(fields(3).value(5),
                 QDir::toNativeSeparators(m_other.filePath(QStringLiteral("Old.txt"))));
        QVERIFY(QDateTime::fromString(fields(3).value(2), QStringLiteral("yyyy-MM-dd HH:mm"))
                    .isValid());
        // No pedal was asked anything.
        QVERIFY(f.pedal->messages().isEmpty());
    }

    void jsonHoldsTheFoldersAndEveryPreset()
    {
        Fixture f;
        const Run r =
            f.run({QStringLiteral("preset"), QStringLiteral("list"), QStringLiteral("--json")});
        QCOMPARE(r.code, int(ExitDone));
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        // Paths in the output use native separators, so the expected values are converted the same
        // way.
        QCOMPARE(o.value(QStringLiteral("folder")).toString(), QDir::toNativeSeparators(m_folder));
        QCOMPARE(o.value(QStringLiteral("folders")).toArray().size(), 2);
        const QJsonArray presets = o.value(QStringLiteral("presets")).toArray();
        QCOMPARE(presets.size(), 4);
        const QJsonObject clean = presets[0].toObject();
        QCOMPARE(clean.value(QStringLiteral("name")).toString(), QStringLiteral("Clean"));
        QVERIFY(clean.value(QStringLiteral("favourite")).toBool());
        // Clean was never given an effect and parses as a preset, so effect and refusal are both
        // JSON null.
        QVERIFY(clean.value(QStringLiteral("effect")).isNull());
        QVERIFY(clean.value(QStringLiteral("refusal")).isNull());
        const QJsonObject broken = presets[1].toObject();
        QVERIFY(broken.value(QStringLiteral("parameters")).isNull());
        QVERIFY(
            broken.value(QStringLiteral("refusal")).toString().contains(QStringLiteral("Line 1")));
        const QJsonObject fat = presets[2].toObject();
        QCOMPARE(fat.value(QStringLiteral("tags")).toArray(), (QJsonArray{"bass", "live"}));
        QCOMPARE(fat.value(QStringLiteral("notes")).toString(), QStringLiteral("verse"));
        QCOMPARE(fat.value(QStringLiteral("effect")).toString(), QStringLiteral("Gravoc MK3 0004"));
        const QJsonArray values = fat.value(QStringLiteral("parameters")).toArray();
        QCOMPARE(values.size(), ParameterCount);
        QCOMPARE(values[0].toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Dry"));
        // 256 is Fat Octave's level 0x00200000 shifted right by 13.
        QCOMPARE(values[0].toObject().value(QStringLiteral("value")).toInt(), 256);
        QVERIFY(f.pedal->messages().isEmpty());
    }

    void aFileArgumentIsAUsageError()
    {
        Fixture f;
        const Run r =
            f.run({QStringLiteral("preset"), QStringLiteral("list"), QStringLiteral("x.txt")});
        // preset list accepts no file argument, so the command line is refused with the usage exit
        // code.
        QCOMPARE(r.code, int(ExitUsage));
        QVERIFY(r.err.contains(QStringLiteral("preset list takes no file")));
    }

private:
    // Full path of a file name inside the preset folder; the setters and the expected file columns
    // both use it.
    QString in(const QString& name) const { return QDir(m_folder).filePath(name); }

    QTemporaryDir m_home;
    // Second folder given to the library, separate from the temporary home.
    QTemporaryDir m_other;
    QString m_folder;
};

QTEST_GUILESS_MAIN(TestCliPresetList)
#include "tst_cli_preset_list.moc"
