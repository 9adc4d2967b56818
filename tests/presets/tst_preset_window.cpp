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
#include <QTest>

using namespace gravoc;
using test::EditorFixture;
using test::Session;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString presetPath(EditorFixture& e, const QString& name)
{
    return QDir(EditorFolders(e.documents.path()).preset()).filePath(name);
}

// A preset file of these values, lines joined by sep, with the byte-order mark.
QByteArray presetFile(const PresetValues& values, const QByteArray& sep = "\r")
{
    QList<QByteArray> lines;
    for (std::uint32_t v : values)
        lines << hexNumber(v, 8).toLatin1();
    return "\xEF\xBB\xBF" + lines.join(sep);
}

PresetValues currentValues(const ParameterSet& p)
{
    PresetValues v{};
    for (int n = 0; n < ParameterCount; ++n)
        v[n] = p.value(n);
    return v;
}

} // namespace

class TestPresetWindow : public QObject {
    Q_OBJECT

private slots:
    void startUpMakesTheFoldersQuietly()
    {
        EditorFixture e;
        const EditorFolders folders(e.documents.path());
        QVERIFY(QFileInfo(folders.maker()).isDir());
        QVERIFY(QFileInfo(folders.product()).isDir());
        QVERIFY(!QFileInfo::exists(folders.preset())); // made when a dialog is about to open
        QVERIFY(e.prompts.messages.isEmpty());
        // Folders that exist already: nothing is made, nothing is said.
        e.main().CreateMakerFolder(QStringLiteral("KORVA"));
        e.main().CreateProductFolder(QStringLiteral("KORVA"), QStringLiteral("Gravoc MK3"));
        QVERIFY(e.prompts.messages.isEmpty());
    }

    void folderErrorsAreShownAndStartUpGoesOn()
    {
        EditorFixture e;
        writeFile(e.documents.filePath(QStringLiteral("BLOCKED")), "a file, not a folder");
        e.main().CreateMakerFolder(QStringLiteral("BLOCKED"));
        e.main().CreateProductFolder(QStringLiteral("BLOCKED"), QStringLiteral("Gravoc MK3"));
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
        Session s(false);
        TformMain& m = s.e.main();
        QVERIFY(!m.menuSavePreset->isEnabled());
        QVERIFY(!m.menuLoadPreset->isEnabled());
        s.connect();
        QVERIFY(!m.menuSavePreset->isEnabled());
        if (byRequest)
            s.request();
        else
            s.openEffect(0);
        QVERIFY(m.menuSavePreset->isEnabled());
        QVERIFY(m.menuLoadPreset->isEnabled());
    }

    void saveWritesTheValues()
    {
        EditorFixture e;
        for (int n = 0; n < ParameterCount; ++n)
            e.parameters.setValue(n, 0);
        e.parameters.paramWave.value = 0x600000;
        e.prompts.fileNames.enqueue(presetPath(e, QStringLiteral("wave off")));
        e.main().menuSavePresetClick();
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
        QVERIFY(QDir().mkpath(presetPath(e, QStringLiteral("a folder.txt"))));
        e.prompts.fileNames.enqueue(presetPath(e, QStringLiteral("a folder.txt")));
        e.main().menuSavePresetClick();
        QCOMPARE(e.prompts.messages.size(), 1);
        QVERIFY2(e.prompts.messages[0].startsWith(QStringLiteral("Error saving file: ")),
                 qPrintable(e.prompts.messages[0]));
    }

    void cancelledDialogs()
    {
        EditorFixture e;
        const PresetValues before = currentValues(e.parameters);
        e.main().menuSavePresetClick();
        QVERIFY(QFileInfo(EditorFolders(e.documents.path()).preset()).isDir());
        QVERIFY(QDir(EditorFolders(e.documents.path()).preset()).isEmpty());
        QVERIFY(e.log.lines().isEmpty());
        e.main().menuLoadPresetClick();
        QCOMPARE(e.log.lines(), QStringList{QString()}); // an empty line
        QVERIFY(e.prompts.messages.isEmpty());
        QCOMPARE(currentValues(e.parameters), before);
    }

    // A preset folder that cannot be made stops the command before its dialog.
    void noDialogWithoutThePresetFolder()
    {
        EditorFixture e;
        writeFile(EditorFolders(e.documents.path()).preset(), "a file");
        e.prompts.fileNames.enqueue(presetPath(e, QStringLiteral("x.txt")));
        e.main().menuSavePreset->setEnabled(true);
        e.main().menuSavePreset->trigger();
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
        values[4] = 0x600000;
        QVERIFY(QDir().mkpath(EditorFolders(e.documents.path()).preset()));
        const QString path = presetPath(e, QStringLiteral("p.txt"));
        writeFile(path, presetFile(values, separator));
        e.prompts.fileNames.enqueue(path);
        e.main().menuLoadPresetClick();
        QCOMPARE(e.prompts.messages,
                 QStringList{QStringLiteral("File loaded successfully: ") + path});
        QString entry;
        for (int n = 0; n < ParameterCount; ++n)
            entry += (n == 4 ? QStringLiteral("00600000") : QStringLiteral("00000000")) +
                     QStringLiteral("\r\n");
        QCOMPARE(e.log.lines().value(0), entry);
    }

    // The loaded values reach the dials and the pitch list, and the changed live parameters
    // reach the pedal, as if their controls had been turned.
    void loadAppliesThePreset()
    {
        Session s; // connected, the effect open
        ParameterSet& p = s.e.parameters;
        PresetValues values = currentValues(p);
        values[0] = 0x00400000;                         // paramDry
        values[8] = 0x00800000;                         // paramBalance: held and shown, never sent
        values[11] = 0x007FE000;                        // paramInputLevel
        values[14] = std::uint32_t(WavePitchTable[19]); // paramWave2Pitch
        QVERIFY(QDir().mkpath(EditorFolders(s.e.documents.path()).preset()));
        const QString path = presetPath(s.e, QStringLiteral("p.txt"));
        writeFile(path, presetFile(values));
        s.e.prompts.fileNames.enqueue(path);
        s.e.main().menuLoadPreset->trigger();

        QCOMPARE(currentValues(p), values);
        QCOMPARE(s.s().dialDry->angle(), ValueToDialAngle(values[0], 1024, false));
        QCOMPARE(s.s().dialInputLevel->angle(), ValueToDialAngle(values[11], 1024, false));
        QCOMPARE(s.s().cmbVariableWavePitch->currentIndex(), 19);
        QVERIFY(s.s().swtBalance->isChecked());
        QCOMPARE(s.sent(), QStringList({liveParameterMessage(p.address(0), values[0]),
                                        liveParameterMessage(p.address(11), values[11]),
                                        liveParameterMessage(p.address(14), values[14])}));
        // Loading the same preset again changes nothing, so nothing is sent.
        s.e.prompts.fileNames.enqueue(path);
        s.e.main().menuLoadPreset->trigger();
        QVERIFY(s.sent().isEmpty());
    }

    void loadWithoutAPedalSendsNothing()
    {
        Session s(false);
        s.openEffect(0);
        PresetValues values = currentValues(s.e.parameters);
        values[12] = 0x00200000; // paramWaveClip
        QVERIFY(QDir().mkpath(EditorFolders(s.e.documents.path()).preset()));
        const QString path = presetPath(s.e, QStringLiteral("p.txt"));
        writeFile(path, presetFile(values));
        s.e.log.clear();
        s.e.prompts.fileNames.enqueue(path);
        s.e.main().menuLoadPresetClick();
        QCOMPARE(s.e.parameters.paramWaveClip.value, 0x00200000u);
        QCOMPARE(s.e.log.lastLine(),
                 QStringLiteral("Preset not sent, no pedal connected: paramWaveClip"));
        QVERIFY(s.pedal().messages().isEmpty());
    }

    void malformedPresetIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fault");
        PresetValues values{};
        values.fill(0x00123000);
        QByteArray shortLine = presetFile(values);
        shortLine.remove(3 + 2 * 9, 1);
        QTest::newRow("a short line") << shortLine << "Line 3 (paramMinus1Oct)";
        QTest::newRow("fourteen lines")
            << presetFile(values).left(3 + 14 * 9 - 1) << "Line 15 (paramWave2Pitch) is missing";
        QTest::newRow("text") << QByteArray("Dry: 12\nSub Mix: 3") << "Line 1 (paramDry)";
    }
    void malformedPresetIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        Session s;
        s.e.prompts.messages.clear();
        const PresetValues before = currentValues(s.e.parameters);
        const int dryAngle = s.s().dialDry->angle();
        QVERIFY(QDir().mkpath(EditorFolders(s.e.documents.path()).preset()));
        const QString path = presetPath(s.e, QStringLiteral("bad.txt"));
        writeFile(path, content);
        s.e.prompts.fileNames.enqueue(path);
        s.e.main().menuLoadPresetClick();
        QCOMPARE(s.e.prompts.messages.size(), 1);
        const QString message = s.e.prompts.messages[0];
        QVERIFY2(message.startsWith(QStringLiteral("Error loading file: ") + path),
                 qPrintable(message));
        QVERIFY2(message.contains(fault), qPrintable(message));
        QCOMPARE(currentValues(s.e.parameters), before);
        QCOMPARE(s.s().dialDry->angle(), dryAngle);
        QVERIFY(s.sent().isEmpty());
        QCOMPARE(s.e.log.lines(), QStringList{QString()});
    }
};

QTEST_MAIN(TestPresetWindow)
#include "tst_preset_window.moc"
