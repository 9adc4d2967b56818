// The main window's preset commands over the simulated pedal, and the editor's folders.

#include "EditorFixture.h"
#include "SettingsSession.h"
#include "device/HexText.h"
#include "parameters/ParameterMessages.h"
#include "presets/PresetFiles.h"
#include "widgets/ArcDial.h"
#include "widgets/Switch.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace gravoc;
using test::EditorFixture;
using test::Session;

namespace {

// Returns an empty array when the file cannot be opened, so a later comparison fails instead of
// reading nothing silently.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open is recorded by QVERIFY, which returns only from this helper, so the calling slot
// keeps running after it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Only joins the name onto the preset folder's path. It never creates that folder, so callers that
// write a file first make it with mkpath.
QString presetPath(EditorFixture& e, const QString& name)
{
    return QDir(EditorFolders(e.documents.path()).preset()).filePath(name);
}

// A preset file of these values, lines joined by sep, with the byte-order mark.
QByteArray presetFile(const PresetValues& values, const QByteArray& sep = "\r")
{
    // Each value becomes eight hex digits, so 0x600000 gives "00600000". No separator follows the
    // last line. With a one-byte separator, line n (from 0) starts at byte 3 + 9n, after the
    // three-byte mark; the malformed rows below count on that.
    QList<QByteArray> lines;
    for (std::uint32_t v : values)
        lines << hexNumber(v, 8).toLatin1();
    return "\xEF\xBB\xBF" + lines.join(sep);
}

// Values each parameter can take: levels, small steps, a switch's values and a pitch ratio.
PresetValues possibleValues()
{
    // Zero-initialised, then filled with one level for all fifteen slots; the lines below set the
    // parameters whose values are not levels.
    PresetValues v{};
    v.fill(0x00124000);                       // levels
    v[4] = 0x00400000;                        // paramWave on
    v[5] = 20;                                // paramLowPass
    v[6] = 10;                                // paramHighPass
    v[7] = 6;                                 // paramAttack
    v[8] = 0;                                 // paramBalance off
    v[9] = 1;                                 // paramSplit on
    v[10] = 3;                                // paramRange
    v[14] = std::uint32_t(WavePitchTable[7]); // paramWave2Pitch
    return v;
}

// Things chosen in the open dialog that are no preset file.
enum class NotAPreset { Folder, Pipe, LinkToPipe, Huge, JustTooLarge };

} // namespace

// Each slot builds its own EditorFixture or Session, so slots share no state. The fixture's
// prompts record every message and dialog, and return queued file names as dialog answers. When
// the queue is empty, the dialog acts as cancelled: cancelledDialogs queues nothing and expects no
// file and no change.
class TestPresetWindow : public QObject {
    Q_OBJECT

private slots:
    void startUpMakesTheFoldersQuietly()
    {
        // Building the fixture runs the window's start-up against a fresh documents folder.
        EditorFixture e;
        const EditorFolders folders(e.documents.path());
        QVERIFY(QFileInfo(folders.maker()).isDir());
        QVERIFY(QFileInfo(folders.product()).isDir());
        QVERIFY(!QFileInfo::exists(folders.preset())); // made when a dialog is about to open
        QVERIFY(e.prompts.messages.isEmpty());
        // Folders that exist already: nothing is made, nothing is said.
        e.main().presets().CreateMakerFolder(QStringLiteral("KORVA"));
        e.main().presets().CreateProductFolder(QStringLiteral("KORVA"), QStringLiteral("Gravoc MK3"));
        QVERIFY(e.prompts.messages.isEmpty());
    }

    void folderErrorsAreShownAndStartUpGoesOn()
    {
        // A plain file stands where the maker folder belongs, so the maker folder cannot be made,
        // and neither can the product folder below it. Each call adds its own message, in call
        // order.
        EditorFixture e;
        writeFile(e.documents.filePath(QStringLiteral("BLOCKED")), "a file, not a folder");
        e.main().presets().CreateMakerFolder(QStringLiteral("BLOCKED"));
        e.main().presets().CreateProductFolder(QStringLiteral("BLOCKED"), QStringLiteral("Gravoc MK3"));
        QCOMPARE(e.prompts.messages.size(), 2);
        QVERIFY2(e.prompts.messages[0].startsWith(QStringLiteral("Error creating folder: ")),
                 qPrintable(e.prompts.messages[0]));
        QVERIFY2(e.prompts.messages[1].startsWith(QStringLiteral("Error creating subfolder: ")),
                 qPrintable(e.prompts.messages[1]));
    }

    // Both commands wait until the editor holds the fifteen values.
    void commandsEnabledOnceTheValuesAreHeld_data()
    {
        QTest::addColumn<bool>("byRequest");
        QTest::newRow("after a Request") << true;
        QTest::newRow("once an effect is open") << false;
    }
    void commandsEnabledOnceTheValuesAreHeld()
    {
        QFETCH(bool, byRequest);
        // Session(false) starts with no pedal connected, which is why connect() is called
        // separately below.
        Session s(false);
        TformMain& m = s.e.main();
        QVERIFY(!m.ui().menuSavePreset->isEnabled());
        QVERIFY(!m.ui().menuLoadPreset->isEnabled());
        // Being connected is not enough; the commands stay off until the values are held.
        s.connect();
        QVERIFY(!m.ui().menuSavePreset->isEnabled());
        // A Request and opening an effect both leave the editor holding the values, and either one
        // enables both commands.
        if (byRequest)
            s.request();
        else
            s.openEffect(0);
        QVERIFY(m.ui().menuSavePreset->isEnabled());
        QVERIFY(m.ui().menuLoadPreset->isEnabled());
    }

    void saveWritesTheValues()
    {
        EditorFixture e;
        // Every value is set to 0 first, so only paramWave differs in the expected bytes.
        for (int n = 0; n < ParameterCount; ++n)
            e.parameters.setValue(n, 0);
        e.parameters.paramWave.value = 0x600000;
        // The name is queued without an extension, and the file is written with ".txt" added.
        e.prompts.fileNames.enqueue(presetPath(e, QStringLiteral("wave off")));
        e.main().presets().menuSavePresetClick();
        const QString saved = presetPath(e, QStringLiteral("wave off.txt"));
        QCOMPARE(e.prompts.messages,
                 QStringList{QStringLiteral("File saved successfully: ") + saved});
        QByteArray expected("\xEF\xBB\xBF");
        for (int n = 0; n < ParameterCount; ++n)
            expected += QByteArray(n == 4 ? "00600000" : "00000000") + (n < 14 ? "\r" : "");
        QCOMPARE(fileBytes(saved), expected);
    }

    void saveErrorIsShown()
    {
        EditorFixture e;
        // A folder with the chosen file's name makes the write fail, which is reported as a save
        // error.
        QVERIFY(QDir().mkpath(presetPath(e, QStringLiteral("a folder.txt"))));
        e.prompts.fileNames.enqueue(presetPath(e, QStringLiteral("a folder.txt")));
        e.main().presets().menuSavePresetClick();
        QCOMPARE(e.prompts.messages.size(), 1);
        QVERIFY2(e.prompts.messages[0].startsWith(QStringLiteral("Error saving file: ")),
                 qPrintable(e.prompts.messages[0]));
    }

    void cancelledDialogs()
    {
        EditorFixture e;
        // Nothing is queued, so both dialogs answer as cancelled.
        const PresetValues before = currentValues(e.parameters);
        e.main().presets().menuSavePresetClick();
        // The save command made the preset folder before its dialog opened, even though the dialog
        // was then cancelled.
        QVERIFY(QFileInfo(EditorFolders(e.documents.path()).preset()).isDir());
        QVERIFY(QDir(EditorFolders(e.documents.path()).preset()).isEmpty());
        QVERIFY(e.log.lines().isEmpty());
        e.main().presets().menuLoadPresetClick();
        QCOMPARE(e.log.lines(), QStringList{QString()}); // an empty line
        QVERIFY(e.prompts.messages.isEmpty());
        QCOMPARE(currentValues(e.parameters), before);
    }

    // A preset folder that cannot be made stops the command before its dialog.
    void noDialogWithoutThePresetFolder()
    {
        // A plain file at the preset folder's path makes that folder impossible to create.
        EditorFixture e;
        writeFile(EditorFolders(e.documents.path()).preset(), "a file");
        e.prompts.fileNames.enqueue(presetPath(e, QStringLiteral("x.txt")));
        // The action is enabled by hand because no values are held yet, and trigger() goes through
        // the menu action as a click would.
        e.main().ui().menuSavePreset->setEnabled(true);
        e.main().ui().menuSavePreset->trigger();
        QCOMPARE(e.prompts.messages.size(), 1);
        QVERIFY2(e.prompts.messages[0].contains(QStringLiteral("preset folder")),
                 qPrintable(e.prompts.messages[0]));
        QCOMPARE(e.prompts.fileNames.size(), 1); // the dialog never asked
    }

    void loadLogsTheSameEntryForEveryLineEnd_data()
    {
        QTest::addColumn<QByteArray>("separator");
        QTest::newRow("CR") << QByteArray("\r");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
    }
    void loadLogsTheSameEntryForEveryLineEnd()
    {
        QFETCH(QByteArray, separator);
        EditorFixture e;
        PresetValues values{};
        // Index 4 gets paramWave's off value, and index 14 gets a pitch, so the row parses as a
        // preset.
        values[4] = 0x600000;
        values[14] = 0x400000; // the unshifted pitch
        QVERIFY(QDir().mkpath(EditorFolders(e.documents.path()).preset()));
        const QString path = presetPath(e, QStringLiteral("p.txt"));
        writeFile(path, presetFile(values, separator));
        e.prompts.fileNames.enqueue(path);
        e.main().presets().menuLoadPresetClick();
        QCOMPARE(e.prompts.messages,
                 QStringList{QStringLiteral("File loaded successfully: ") + path});
        QString entry;
        // Whatever separator the file used, the log entry ends each of the fifteen lines with CR
        // LF.
        for (int n = 0; n < ParameterCount; ++n)
            entry += (n == 4    ? QStringLiteral("00600000")
                      : n == 14 ? QStringLiteral("00400000")
                                : QStringLiteral("00000000")) +
                     QStringLiteral("\r\n");
        // value(0) gives an empty string when nothing was logged, so a missing entry fails the
        // comparison instead of reading out of range.
        QCOMPARE(e.log.lines().value(0), entry);
    }

    // A preset moves only the controls that send as they turn, and of those the locked dials
    // only while "Enable All Parameters" is ticked: the changed ones reach the pedal as if
    // turned. The controls that show the pedal's own settings keep showing the pedal's value,
    // and a locked dial keeps its own; the debug console names what was not taken.
    void loadAppliesThePreset_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("dry locked") << false;
        QTest::newRow("all parameters enabled") << true;
    }
    void loadAppliesThePreset()
    {
        QFETCH(bool, unlocked);
        Session s; // connected, the effect open
        if (unlocked)
            s.e.main().ui().menuEnableAllParameters->trigger();
        ParameterSet& p = s.e.parameters;
        // The preset starts from the held values and changes five of them, so only those five can
        // be sent or refused.
        const PresetValues held = currentValues(p);
        PresetValues values = held;
        values[4] = 0x00400000;                         // paramWave: the pedal's own
        values[0] = 0x00400000;                         // paramDry: locked until enabled
        values[8] = 0x00800000;                         // paramBalance: the pedal's own
        values[11] = 0x007FE000;                        // paramInputLevel
        values[14] = std::uint32_t(WavePitchTable[19]); // paramWave2Pitch
        QVERIFY(QDir().mkpath(EditorFolders(s.e.documents.path()).preset()));
        const QString path = presetPath(s.e, QStringLiteral("p.txt"));
        writeFile(path, presetFile(values));
        s.e.prompts.fileNames.enqueue(path);
        s.e.main().ui().menuLoadPreset->trigger();

        // The expected result keeps the pedal's own settings (Wave, Balance) at their held values.
        // It keeps Dry held too while the dials are locked.
        PresetValues taken = values;
        taken[4] = held[4];
        taken[8] = held[8];
        if (!unlocked)
            taken[0] = held[0];
        QCOMPARE(currentValues(p), taken);
        // The dials show the taken values: Dry shows its held value while locked, and Input Level
        // shows the preset's.
        QCOMPARE(s.s().dialDry->angle(), ValueToDialAngle(taken[0], 1024, false));
        QCOMPARE(s.s().dialInputLevel->angle(), ValueToDialAngle(values[11], 1024, false));
        // Row 19 is the row of WavePitchTable[19], the pitch put in index 14.
        QCOMPARE(s.s().cmbVariableWavePitch->currentIndex(), 19);
        // The Balance switch still shows the pedal's value, not the preset's 0x00800000.
        QCOMPARE(s.s().swtBalance->isChecked(), held[8] != 0);
        // Only the changed live values are sent, one live-parameter message each, in index order;
        // that is why Dry, index 0, goes first when it is unlocked.
        QStringList sent{liveParameterMessage(p.address(11), values[11]),
                         liveParameterMessage(p.address(14), values[14])};
        if (unlocked)
            sent.prepend(liveParameterMessage(p.address(0), values[0]));
        QCOMPARE(s.sent(), sent);
        const QStringList log = s.e.log.lines();
        QVERIFY(log.contains(QStringLiteral("Preset values not taken, being the pedal's own "
                                            "settings, which the editor never sends: Wave, "
                                            "Balance")));
        QCOMPARE(log.contains(QStringLiteral("Preset values not taken, the dials being locked "
                                             "(Settings > Enable All Parameters): Dry")),
                 !unlocked);
        // Loading the same preset again changes nothing, so nothing is sent.
        s.e.prompts.fileNames.enqueue(path);
        s.e.main().ui().menuLoadPreset->trigger();
        QVERIFY(s.sent().isEmpty());
    }

    void loadWithoutAPedalSendsNothing()
    {
        Session s(false);
        s.openEffect(0);
        // These are set so that the held values, copied into the preset below, are ones that Wave
        // and Wave II Pitch can take.
        s.e.parameters.paramWave.value = 0x400000;
        s.e.parameters.paramWave2Pitch.value = 0x400000;
        PresetValues values = currentValues(s.e.parameters);
        values[12] = 0x00200000; // paramWaveClip
        QVERIFY(QDir().mkpath(EditorFolders(s.e.documents.path()).preset()));
        const QString path = presetPath(s.e, QStringLiteral("p.txt"));
        writeFile(path, presetFile(values));
        // The log is cleared so that lastLine is the load's own entry.
        s.e.log.clear();
        s.e.prompts.fileNames.enqueue(path);
        s.e.main().presets().menuLoadPresetClick();
        // Without a pedal, the changed value is still stored in the editor; it is only not sent.
        QCOMPARE(s.e.parameters.paramWaveClip.value, 0x00200000u);
        QCOMPARE(s.e.log.lastLine(),
                 QStringLiteral("Preset not sent, no pedal connected: paramWaveClip"));
        QVERIFY(s.pedal().messages().isEmpty());
    }

    void malformedPresetIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fault");
        const PresetValues values = possibleValues();
        QByteArray shortLine = presetFile(values);
        shortLine.remove(3 + 2 * 9, 1);
        QTest::newRow("a short line") << shortLine << "Line 3 (-1 OCT)";
        QTest::newRow("fourteen lines")
            << presetFile(values).left(3 + 14 * 9 - 1) << "Line 15 (Wave II Pitch) is missing";
        // Has no mark and no hex, so the first line is refused.
        QTest::newRow("text") << QByteArray("Dry: 12\nSub Mix: 3") << "Line 1 (Dry)";
        // Values no control can show would reach the pedal as they are.
        PresetValues ones{};
        ones.fill(0xFFFFFFFF);
        QTest::newRow("all ones") << presetFile(ones) << "Line 1 (Dry) holds FFFFFFFF: Dry takes";
        PresetValues pitch = values;
        pitch[14] = 0xFFFFFFFF;
        QTest::newRow("a pitch off the list")
            << presetFile(pitch) << "Line 15 (Wave II Pitch) holds FFFFFFFF: Wave II Pitch takes";
        PresetValues level = values;
        // One 0x2000 step past the top level: 0x7FE000 + 0x2000 = 0x800000, the value the message
        // names.
        level[11] = TopLevelValue + 0x2000;
        QTest::newRow("Input Level past the top")
            << presetFile(level) << "Line 12 (Input Level) holds 00800000";
        PresetValues lowPass = values;
        // 25 is 0x19, one past Low Pass's top of 24.
        lowPass[5] = 25;
        QTest::newRow("Low Pass past its top")
            << presetFile(lowPass) << "Line 6 (Low Pass) holds 00000019: Low Pass takes 0 to 24.";
        PresetValues split = values;
        split[9] = 2;
        QTest::newRow("Split neither on nor off")
            << presetFile(split) << "Line 10 (Split) holds 00000002";
    }
    void malformedPresetIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        Session s;
        // Messages from setting up the session are cleared, so only the load's message is counted.
        s.e.prompts.messages.clear();
        const PresetValues before = currentValues(s.e.parameters);
        const int dryAngle = s.s().dialDry->angle();
        const int pitchRow = s.s().cmbVariableWavePitch->currentIndex();
        QVERIFY(QDir().mkpath(EditorFolders(s.e.documents.path()).preset()));
        const QString path = presetPath(s.e, QStringLiteral("bad.txt"));
        writeFile(path, content);
        s.e.prompts.fileNames.enqueue(path);
        s.e.main().presets().menuLoadPresetClick();
        QCOMPARE(s.e.prompts.messages.size(), 1);
        const QString message = s.e.prompts.messages[0];
        QVERIFY2(message.startsWith(QStringLiteral("Error loading file: ") + path),
                 qPrintable(message));
        QVERIFY2(message.contains(fault), qPrintable(message));
        // A refused file changes nothing: values, dial angle, combo row and what is sent all stay
        // as before. The log ends up with a single empty line and no entry of the file's lines.
        QCOMPARE(currentValues(s.e.parameters), before);
        QCOMPARE(s.s().dialDry->angle(), dryAngle);
        QCOMPARE(s.s().cmbVariableWavePitch->currentIndex(), pitchRow);
        QVERIFY(s.sent().isEmpty());
        QCOMPARE(s.e.log.lines(), QStringList{QString()});
    }

    // Only a regular file of a few KiB is read: a pipe would hold the editor until something
    // wrote to it, and a large file would be read whole before it was found to be no preset.
    void whatIsNoPresetFileIsNotRead_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fault");
        // The pipe rows exist only on Unix, so their case below runs only where mkfifo exists.
        QTest::newRow("a folder") << int(NotAPreset::Folder)
                                  << "It is a folder, not a regular file.";
#ifdef Q_OS_UNIX
        QTest::newRow("a pipe") << int(NotAPreset::Pipe)
                                << "It is a pipe or a device, not a regular file.";
        QTest::newRow("a link to a pipe")
            << int(NotAPreset::LinkToPipe) << "It is a pipe or a device, not a regular file.";
#endif
        QTest::newRow("200 MB") << int(NotAPreset::Huge) << "It holds 209715200 bytes;";
        QTest::newRow("one byte past the bound")
            << int(NotAPreset::JustTooLarge) << "It holds 4097 bytes;";
    }
    void whatIsNoPresetFileIsNotRead()
    {
        QFETCH(int, kind);
        QFETCH(QString, fault);
        Session s;
        s.e.prompts.messages.clear();
        const PresetValues before = currentValues(s.e.parameters);
        QVERIFY(QDir().mkpath(EditorFolders(s.e.documents.path()).preset()));
        const QString path = presetPath(s.e, QStringLiteral("x.txt"));
        // possibleValues gives a preset of 3 + 15 × 8 + 14 = 137 bytes, well under the bound, so
        // the padding below stays positive.
        const QByteArray preset = presetFile(possibleValues());
        switch (NotAPreset(kind)) {
        case NotAPreset::Folder:
            // mkpath on the ".txt" path makes a folder with the preset's name.
            QVERIFY(QDir().mkpath(path));
            break;
        case NotAPreset::Pipe:
        case NotAPreset::LinkToPipe: {
#ifdef Q_OS_UNIX
            const QString pipe =
                kind == int(NotAPreset::Pipe) ? path : path + QStringLiteral(".fifo");
            // Mode 0600 gives owner read and write. A non-zero result means no pipe was made, so
            // the slot stops.
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            // For the link case, the chosen path is a symbolic link to the pipe, which then sits
            // beside it under a ".fifo" name.
            if (pipe != path)
                QVERIFY(QFile::link(pipe, path));
#endif
            break;
        }
        case NotAPreset::Huge: {
            // A preset at its start, then a hole: no disk space is used.
            writeFile(path, preset);
            QFile file(path);
            // Resizing extends the file to 200 × 1024 × 1024 = 209715200 bytes, the count the
            // message must name.
            QVERIFY(file.resize(200 * 1024 * 1024));
            break;
        }
        case NotAPreset::JustTooLarge:
            // Spaces pad the file to exactly MaxPresetFileBytes + 1 bytes; the expected text "4097
            // bytes" puts that bound at 4096.
            writeFile(path, preset + QByteArray(MaxPresetFileBytes + 1 - preset.size(), ' '));
            break;
        }

        s.e.prompts.fileNames.enqueue(path);
        s.e.main().presets().menuLoadPresetClick();
        QCOMPARE(s.e.prompts.messages.size(), 1);
        const QString message = s.e.prompts.messages[0];
        // The whole prefix is checked: the path, " is not a preset. ", then the kind's own reason.
        QVERIFY2(message.startsWith(QStringLiteral("Error loading file: ") + path +
                                    QStringLiteral(" is not a preset. ") + fault),
                 qPrintable(message));
        QCOMPARE(currentValues(s.e.parameters), before);
        QVERIFY(s.sent().isEmpty());
        QCOMPARE(s.e.log.lines(), QStringList{QString()});
    }

    // A refused file names its parameter as the settings window shows it.
    void refusalsNameParametersAsTheWindowDoes()
    {
        EditorFixture e;
        QStringList labels;
        // Collects the text of every label in the settings window. Each parameter's windowName,
        // the name used in refusals, must be one of them.
        for (const QLabel* label : e.settings().findChildren<QLabel*>())
            labels << label->text();
        for (int n = 0; n < ParameterCount; ++n) {
            const QString name(ParameterSet::info(n).windowName);
            QVERIFY2(labels.contains(name), qPrintable(name));
        }
    }

    // The save dialog adds the extension itself: its question about replacing a file is about
    // the file that is then written.
    void saveDialogAddsTheExtension()
    {
        EditorFixture e;
        // The name is queued without an extension, as a user would type it in the dialog.
        e.prompts.fileNames.enqueue(presetPath(e, QStringLiteral("p1")));
        e.main().presets().menuSavePresetClick();
        // The fixture records each file dialog's caption, folder, filter and default suffix, so
        // the dialog's own settings can be checked.
        QCOMPARE(e.prompts.fileDialogs.size(), 1);
        const test::RecordingPrompts::FileDialog& dialog = e.prompts.fileDialogs.first();
        QCOMPARE(dialog.caption, QStringLiteral("Save Preset File"));
        QCOMPARE(dialog.directory, EditorFolders(e.documents.path()).preset());
        QCOMPARE(dialog.filter, QStringLiteral("Preset files (*.txt)"));
        QCOMPARE(dialog.defaultSuffix, QStringLiteral("txt"));
        QVERIFY(QFileInfo(presetPath(e, QStringLiteral("p1.txt"))).isFile());
    }
};

// QTEST_MAIN builds a full application object, which the window, its dialogs and the settings
// widgets need.
QTEST_MAIN(TestPresetWindow)
#include "tst_preset_window.moc"
