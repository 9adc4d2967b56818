// The preset library's model: the presets of its folders, the search, what the index keeps and
// its round trip, duplicates, and the file commands (rename, duplicate, delete to the trash).

#include "device/HexText.h"
#include "parameters/ParameterModel.h"
#include "presets/PresetLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;

namespace {

// Builds the bytes of a preset file: each value becomes an eight-digit hex number from hexNumber,
// the lines are joined by carriage returns with none after the last, and the same three bytes open
// every preset these tests write.
QByteArray presetBytes(const PresetValues& values)
{
    QList<QByteArray> lines;
    for (std::uint32_t v : values)
        lines << hexNumber(v, 8).toLatin1();
    return "\xEF\xBB\xBF" + lines.join('\r');
}

// Reads a whole file. A missing or unopenable file gives an empty array, so after a rename or a
// move to the trash the old path compares unequal instead of failing the read.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first, because neither Preset nor Old presets exists under the
// temporary root until a file is written there. QVERIFY inside this void helper only returns from
// the helper, so the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Values each parameter can take, with a level of our choosing.
PresetValues values(std::uint32_t level)
{
    // v{} zeroes the array and fill puts the level in every slot. The fixed slots below then
    // overwrite their positions, so only the level differs between presets, and two calls with one
    // level give equal arrays for the duplicate tests.
    PresetValues v{};
    v.fill(level);
    v[4] = 0x00400000; // Wave on
    v[5] = 20;         // Low Pass
    v[6] = 10;
    v[7] = 6;
    v[8] = 0;
    v[9] = 1;
    v[10] = 3; // Range
    v[14] = std::uint32_t(WavePitchTable[7]);
    return v;
}

// A preset folder with four presets (two of them the same values), a file that is no preset,
// and an added folder with one more.
struct Library {
    // Every file is written before reload, so the library's first listing sees them. Broken.txt is
    // listed with a refusal, readme.md is not listed at all, and Old Clean.txt stays unlisted
    // until addFolder.
    Library()
    {
        writeFile(in(QStringLiteral("Fat Octave.txt")), presetBytes(values(0x00124000)));
        writeFile(in(QStringLiteral("Big Sub.txt")), presetBytes(values(0x00200000)));
        writeFile(in(QStringLiteral("big sub again.txt")), presetBytes(values(0x00200000)));
        writeFile(in(QStringLiteral("Clean.txt")), presetBytes(values(0)));
        writeFile(in(QStringLiteral("Broken.txt")), "not a preset");
        writeFile(in(QStringLiteral("readme.md")), "not listed");
        writeFile(other(QStringLiteral("Old Clean.txt")), presetBytes(values(0)));
        library.reload();
    }
    QString in(const QString& name) const { return QDir(preset).filePath(name); }
    QString other(const QString& name) const { return QDir(otherFolder).filePath(name); }
    // Keeps the order the library returned, so comparisons against it also check the sort.
    QStringList names(const QList<PresetLibraryEntry>& entries) const
    {
        QStringList n;
        for (const PresetLibraryEntry& e : entries)
            n << e.name;
        return n;
    }

    // Members are built in declaration order: root first, then the two paths taken from it, and
    // last the library on the Preset path. The directory is removed with the struct, so each test
    // starts from fresh files.
    QTemporaryDir root;
    QString preset = root.filePath(QStringLiteral("Preset"));
    QString otherFolder = root.filePath(QStringLiteral("Old presets"));
    PresetLibrary library{preset};
};

} // namespace

class TestPresetLibrary : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test. Pointing XDG_DATA_HOME at m_data puts a desktop trash that
    // follows the freedesktop layout inside m_data, which deleteMovesTheFileToTheTrash searches.
    void initTestCase()
    {
        // The desktop's trash of these tests is a temporary one.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    }

    void listsThePresetFolderAndTheAddedOnes()
    {
        // The expected order ignores case: "big sub again" sorts between "Big Sub" and "Broken"
        // because "bi" comes before "br". Old Clean is missing because its folder is not added
        // yet.
        Library l;
        QCOMPARE(l.names(l.library.entries()),
                 (QStringList{"Big Sub", "big sub again", "Broken", "Clean", "Fat Octave"}));
        // A file that fails to read is still an entry, with no values and a refusal naming the
        // line and parameter where reading stopped.
        const PresetLibraryEntry* broken = l.library.entry(l.in(QStringLiteral("Broken.txt")));
        QVERIFY(broken && !broken->values);
        QVERIFY2(broken->refusal.contains(QStringLiteral("Line 1 (Dry)")),
                 qPrintable(broken->refusal));
        QCOMPARE(l.library.entry(l.in(QStringLiteral("Clean.txt")))->values, values(0));
        // No effect has been recorded for Clean, so effectText falls back to UnknownEffectText.
        QCOMPARE(l.library.entry(l.in(QStringLiteral("Clean.txt")))->effectText(),
                 QString::fromUtf8(UnknownEffectText));

        QString reason;
        QVERIFY2(l.library.addFolder(l.otherFolder, &reason), qPrintable(reason));
        // The library's own folder is always listed first, then the added ones.
        QCOMPARE(l.library.folders(), (QStringList{l.preset, l.otherFolder}));
        QVERIFY(l.library.entry(l.other(QStringLiteral("Old Clean.txt"))));
        // The folder is remembered by the index: a new library lists it too.
        PresetLibrary again(l.preset);
        again.reload();
        QCOMPARE(again.addedFolders(), QStringList{l.otherFolder});
        // 6 is the five presets of Preset plus Old Clean. This proves the added folder was read
        // back from the index rather than kept in memory.
        QCOMPARE(again.entries().size(), 6);
        QVERIFY(!l.library.addFolder(l.root.filePath(QStringLiteral("none")), &reason));
        QVERIFY(reason.contains(QStringLiteral("is not a folder")));
        // Removing the folder drops Old Clean again, back to the five.
        QVERIFY(l.library.removeFolder(l.otherFolder, &reason));
        QCOMPARE(l.library.entries().size(), 5);
    }

    void searchFindsNamesNotesAndTags_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        // Each expected list keeps the order of entries(). A search word matches any part of a
        // name, the notes or a tag, ignoring case, and every typed word must match somewhere.
        QTest::newRow("nothing typed")
            << QString()
            << QStringList{"Big Sub", "big sub again", "Broken", "Clean", "Fat Octave"};
        QTest::newRow("part of a name, any case")
            << "SUB" << QStringList{"Big Sub", "big sub again"};
        QTest::newRow("a word of the notes") << "chorus" << QStringList{"Clean"};
        QTest::newRow("a tag") << "live" << QStringList{"Fat Octave"};
        // "big" is in both Sub names, but "again" is only in one, so one preset is left.
        QTest::newRow("every word must be found") << "big again" << QStringList{"big sub again"};
        QTest::newRow("a name word and a notes word") << "clean chorus" << QStringList{"Clean"};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }
    void searchFindsNamesNotesAndTags()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        Library l;
        QString reason;
        // A new Library is built for each data row, so these marks are set again on fresh files
        // before every search.
        QVERIFY(l.library.setNotes(l.in(QStringLiteral("Clean.txt")),
                                   QStringLiteral("For the Chorus"), &reason));
        QVERIFY(l.library.setTags(l.in(QStringLiteral("Fat Octave.txt")), {QStringLiteral("live")},
                                  &reason));
        QCOMPARE(l.names(l.library.search(search)), found);
    }

    // Favourites, tags, notes and the effect go to the index and come back from it; the preset
    // files stay as they were.
    void marksRoundTripThroughTheIndex()
    {
        Library l;
        const QString fat = l.in(QStringLiteral("Fat Octave.txt"));
        const QByteArray before = fileBytes(fat);
        QString reason;
        QVERIFY(l.library.setFavourite(fat, true, &reason));
        // parseTags trims each tag, drops the empty ones and drops a later tag equal to an earlier
        // one ignoring case, keeping the first spelling. " bass, Live ,,live, stage " becomes
        // bass, Live, stage.
        QVERIFY(l.library.setTags(fat, parseTags(QStringLiteral(" bass, Live ,,live, stage ")),
                                  &reason));
        QVERIFY(l.library.setNotes(fat, QStringLiteral("Verse sound\nwith the octave"), &reason));
        // recordPresetEffect is called with the preset folder and writes to that folder's index,
        // not through this library object.
        QVERIFY(recordPresetEffect(l.preset, fat, QStringLiteral("Gravoc MK3 0004"), &reason));
        QCOMPARE(fileBytes(fat), before);

        // A second library reads everything from disk, so each check below proves the round trip.
        PresetLibrary again(l.preset);
        again.reload();
        QVERIFY(again.indexProblem().isEmpty());
        const PresetLibraryEntry* e = again.entry(fat);
        QVERIFY(e);
        QVERIFY(e->marks.favourite);
        QCOMPARE(e->marks.tags, (QStringList{"bass", "Live", "stage"}));
        QCOMPARE(e->marks.notes, QStringLiteral("Verse sound\nwith the octave"));
        QCOMPARE(e->effectText(), QStringLiteral("Gravoc MK3 0004"));
        // A favourite comes first.
        QCOMPARE(again.entries().first().name, QStringLiteral("Fat Octave"));
        // The index is one JSON file in the preset folder, the preset named by its file name.
        const QJsonObject index = QJsonDocument::fromJson(fileBytes(again.indexPath())).object();
        QCOMPARE(QFileInfo(again.indexPath()).absolutePath(),
                 QFileInfo(l.preset).absoluteFilePath());
        QCOMPARE(index.value(QStringLiteral("format")).toString(),
                 QStringLiteral("gravoc-preset-library"));
        QVERIFY(index.value(QStringLiteral("presets"))
                    .toObject()
                    .contains(QStringLiteral("Fat Octave.txt")));
        // Taking every mark away leaves no entry behind.
        QVERIFY(again.setFavourite(fat, false, &reason));
        QVERIFY(again.setTags(fat, {}, &reason));
        QVERIFY(again.setNotes(fat, QString(), &reason));
        QVERIFY(again.setEffect(fat, QString(), &reason));
        QVERIFY(QJsonDocument::fromJson(fileBytes(again.indexPath()))
                    .object()
                    .value(QStringLiteral("presets"))
                    .toObject()
                    .isEmpty());
        // A preset saved outside the library's folders leaves the index alone.
        QVERIFY(recordPresetEffect(l.preset, l.root.filePath(QStringLiteral("x.txt")),
                                   QStringLiteral("Gravoc MK3 0004"), &reason));
        QVERIFY(!fileBytes(again.indexPath()).contains("x.txt"));
    }

    // An index that cannot be read is never written over, and nothing it keeps can change.
    void anUnreadableIndexIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Three ways an index can fail to be read: broken JSON, JSON without the expected format,
        // and the right format with a version that is not accepted.
        QTest::newRow("not JSON") << QByteArray("{\"format\": ");
        QTest::newRow("another file's JSON") << QByteArray("{\"name\": \"x\"}");
        QTest::newRow("another version")
            << QByteArray("{\"format\": \"gravoc-preset-library\", \"version\": 9}");
    }
    void anUnreadableIndexIsLeftAlone()
    {
        QFETCH(QByteArray, content);
        Library l;
        // Written after the library was built, so reload is needed to see it.
        writeFile(l.library.indexPath(), content);
        l.library.reload();
        QVERIFY(!l.library.indexProblem().isEmpty());
        QCOMPARE(l.library.entries().size(), 5); // the presets are listed all the same
        QString reason;
        QVERIFY(!l.library.setFavourite(l.in(QStringLiteral("Clean.txt")), true, &reason));
        // A refused change reports the same problem the reload found, and the file must keep its
        // exact bytes.
        QCOMPARE(reason, l.library.indexProblem());
        QCOMPARE(fileBytes(l.library.indexPath()), content);
    }

    void duplicatesAreTheSameValuesUnderOtherNames()
    {
        Library l;
        QString reason;
        QVERIFY(l.library.addFolder(l.otherFolder, &reason));
        // Fat Octave holds unique values and Broken holds none, so neither forms a group. Old
        // Clean matches Clean across the two folders.
        const QList<QStringList> groups = l.library.duplicates();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0], (QStringList{l.in("Big Sub.txt"), l.in("big sub again.txt")}));
        QCOMPARE(groups[1], (QStringList{l.in("Clean.txt"), l.other("Old Clean.txt")}));
    }

    void renameTakesTheMarksAlong()
    {
        Library l;
        const QString clean = l.in(QStringLiteral("Clean.txt"));
        const QByteArray bytes = fileBytes(clean);
        QString reason;
        QVERIFY(l.library.setTags(clean, {QStringLiteral("verse")}, &reason));
        QString renamed;
        // The new name is given without an extension; the .txt is added. Tags follow the file in
        // memory and in the index.
        QVERIFY2(l.library.rename(clean, QStringLiteral("Glass"), &renamed, &reason),
                 qPrintable(reason));
        QCOMPARE(renamed, l.in(QStringLiteral("Glass.txt")));
        QVERIFY(!QFileInfo::exists(clean));
        QCOMPARE(fileBytes(renamed), bytes);
        QCOMPARE(l.library.entry(renamed)->marks.tags, QStringList{"verse"});
        PresetLibrary again(l.preset);
        again.reload();
        QCOMPARE(again.entry(renamed)->marks.tags, QStringList{"verse"});
    }

    void renameRefusesWhatWouldLoseAFile_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("why");
        // Each row gives a fragment of the refusal text. "a name taken" also checks below that Big
        // Sub.txt kept its bytes and was not overwritten.
        QTest::newRow("a name taken") << "Big Sub"
                                      << "exists already";
        QTest::newRow("a folder in the name") << "../Elsewhere"
                                              << "no slash";
        QTest::newRow("a hidden file") << ".hidden"
                                       << "point";
        QTest::newRow("nothing") << "  "
                                 << "cannot name";
    }
    // After any refusal the source file must still exist under its old name.
    void renameRefusesWhatWouldLoseAFile()
    {
        QFETCH(QString, newName);
        QFETCH(QString, why);
        Library l;
        const QString clean = l.in(QStringLiteral("Clean.txt"));
        QString renamed;
        QString reason;
        QVERIFY(!l.library.rename(clean, newName, &renamed, &reason));
        QVERIFY2(reason.contains(why), qPrintable(reason));
        QVERIFY(QFileInfo::exists(clean));
        QCOMPARE(fileBytes(l.in(QStringLiteral("Big Sub.txt"))), presetBytes(values(0x00200000)));
    }

    void duplicateCopiesTheValuesAndTheMarks()
    {
        Library l;
        const QString fat = l.in(QStringLiteral("Fat Octave.txt"));
        QString reason;
        QVERIFY(l.library.setFavourite(fat, true, &reason));
        QVERIFY(l.library.setTags(fat, {QStringLiteral("bass")}, &reason));
        QString copy;
        QVERIFY2(l.library.duplicate(fat, &copy, &reason), qPrintable(reason));
        // Copies are named "<name> copy", then "<name> copy 2". The values and tags are copied,
        // but the favourite mark is not.
        QCOMPARE(copy, l.in(QStringLiteral("Fat Octave copy.txt")));
        QCOMPARE(fileBytes(copy), fileBytes(fat));
        QCOMPARE(l.library.entry(copy)->marks.tags, QStringList{"bass"});
        QVERIFY(!l.library.entry(copy)->marks.favourite);
        QString second;
        QVERIFY(l.library.duplicate(fat, &second, &reason));
        QCOMPARE(second, l.in(QStringLiteral("Fat Octave copy 2.txt")));
        // The original and its two copies make a group of three, and that group is the first one
        // returned.
        QCOMPARE(l.library.duplicates().first().size(), 3);
    }

    void deleteMovesTheFileToTheTrash()
    {
        Library l;
        const QString clean = l.in(QStringLiteral("Clean.txt"));
        const QByteArray bytes = fileBytes(clean);
        QString reason;
        QVERIFY(l.library.setNotes(clean, QStringLiteral("gone soon"), &reason));
        // Moving to the trash also drops the entry and its notes from the index.
        QVERIFY2(l.library.moveToTrash(clean, &reason), qPrintable(reason));
        QVERIFY(!QFileInfo::exists(clean));
        QVERIFY(!l.library.entry(clean));
        QVERIFY(!fileBytes(l.library.indexPath()).contains("gone soon"));
        // The file is in the desktop's trash, whole.
        bool found = false;
        // Checks each candidate trash folder for a Clean*.txt holding the same bytes. The pattern
        // allows for the trash changing the name when a file of that name is already there.
        for (const QString& trash : {m_data.filePath(QStringLiteral("Trash/files")),
                                     l.root.filePath(QStringLiteral("../.Trash-%1/files"))}) {
            const QDir dir(trash);
            for (const QFileInfo& f :
                 dir.entryInfoList({QStringLiteral("Clean*.txt")}, QDir::Files))
                found = found || fileBytes(f.absoluteFilePath()) == bytes;
        }
        QVERIFY(found);
    }

    // Beside the chosen preset: how it differs from what the pedal holds, in the player's units,
    // with why a value no message sets stays as the pedal has it.
    void differencesFromThePedal_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("dry locked")
            << false
            << QStringList{"Dry 0 \u2192 256 (locked)", "Low Pass 12 \u2192 20 (set on the pedal)",
                           "Range: the pedal's is not known (preset 3) (no message sets it)",
                           "Input Level 1023 \u2192 256"};
        QTest::newRow("all parameters enabled")
            << true
            << QStringList{"Dry 0 \u2192 256", "Low Pass 12 \u2192 20 (set on the pedal)",
                           "Range: the pedal's is not known (preset 3) (no message sets it)",
                           "Input Level 1023 \u2192 256"};
    }
    void differencesFromThePedal()
    {
        QFETCH(bool, unlocked);
        QFETCH(QStringList, lines);
        const PresetValues preset = values(0x00200000);
        // The pedal starts equal to the preset in every slot, then four slots are made to differ.
        std::array<std::optional<std::uint32_t>, ParameterCount> pedal;
        for (int n = 0; n < ParameterCount; ++n)
            pedal[n] = preset[n];
        pedal[0] = 0;           // Dry
        pedal[5] = 12;          // Low Pass
        // An empty optional marks a value the pedal has not reported, giving the "is not known"
        // line with the preset's own value.
        pedal[10].reset();      // Range, not known
        pedal[11] = 0x007FE000; // Input Level 1023
        QCOMPARE(pedalDifferences(preset, pedal, unlocked), lines);
        // Once every slot matches again, no line is produced.
        for (int n = 0; n < ParameterCount; ++n)
            pedal[n] = preset[n];
        QVERIFY(pedalDifferences(preset, pedal, unlocked).isEmpty());
    }

private:
    // Lives as long as the test object, so the trash folder set in initTestCase exists through
    // every test.
    QTemporaryDir m_data;
};

// Runs the tests under a core application with no widgets, since this file opens no windows.
QTEST_GUILESS_MAIN(TestPresetLibrary)
#include "tst_preset_library.moc"
