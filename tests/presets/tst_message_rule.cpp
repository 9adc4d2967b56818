// Which values a message of the editor may set, from every path that sends values: a level is
// sent, a locked dial only once "Enable All Parameters" is ticked, and the pedal's own settings
// (Low Pass) and Range never. What keeps the pedal's value is named where the player looks.

#include "SettingsSession.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "backup/BackupController.h"
#include "backup/DeviceBackup.h"
#include "backup/PedalHistoryWindow.h"
#include "connection/ConnectionController.h"
#include "device/HexText.h"
#include "parameters/FXsettingsWindow.h"
#include "presets/PresetController.h"
#include "presets/PresetFiles.h"
#include "presets/PresetText.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace gravoc;
using namespace gravoc::test;

namespace {

constexpr int Dry = 0;
constexpr int LowPass = 5;
constexpr int Range = 10;
constexpr int InputLevel = 11;

constexpr std::uint32_t level(int l)
{
    return std::uint32_t(l) << 13;
}

// The value a path tries to bring the parameter to, and the one the pedal holds otherwise.
std::pair<std::uint32_t, std::uint32_t> targetAndOther(int index)
{
    switch (index) {
    case LowPass:
        return {10, 20};
    case Range:
        return {5, 0};
    default:
        return {level(600), level(300)};
    }
}

// Sets a value the simulated pedal holds, as if turned on the pedal itself.
void setOnPedal(Session& t, int parameter, std::uint32_t value)
{
    PedalState& s = t.pedal().state();
    if (parameter == Range)
        s.range = value;
    else
        s.valueByAddress[s.parameterAddresses[std::size_t(parameter)]] = value;
}

std::uint32_t onPedal(Session& t, int parameter)
{
    const PedalState& s = t.pedal().state();
    if (parameter == Range)
        return s.range;
    const auto found = s.valueByAddress.find(s.parameterAddresses[std::size_t(parameter)]);
    return found == s.valueByAddress.end() ? 0 : found->second;
}

// Whether a live parameter message to the parameter's address is among the messages.
bool sentTo(Session& t, const QStringList& messages, int parameter)
{
    const QString prefix =
        QStringLiteral("01") + hexNumber(t.pedal().state().parameterAddresses[parameter], 4);
    for (const QString& m : messages) {
        if (m.startsWith(prefix))
            return true;
    }
    return false;
}

void toggleLock(Session& t)
{
    t.e.main().ui().menuEnableAllParameters->trigger();
}

} // namespace

class TestMessageRule : public QObject {
    Q_OBJECT

private slots:
    void everyPathKeepsTheRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("sent");
        // The paths that take values from outside the settings window: every kind.
        for (const char* path : {"preset file", "pasted line", "restore from a file",
                                 "restore from the history", "kept settings"}) {
            const QString p = QLatin1String(path);
            QTest::newRow(qPrintable(p + QStringLiteral(", a level")))
                << p << InputLevel << false << true;
            QTest::newRow(qPrintable(p + QStringLiteral(", a locked dial")))
                << p << Dry << false << false;
            QTest::newRow(qPrintable(p + QStringLiteral(", a locked dial, unlocked")))
                << p << Dry << true << true;
            QTest::newRow(qPrintable(p + QStringLiteral(", the pedal's own setting")))
                << p << LowPass << true << false;
            QTest::newRow(qPrintable(p + QStringLiteral(", no address")))
                << p << Range << true << false;
        }
        // Compare and Undo only bring back what the window itself set: a level, or a dial
        // locked again since it was turned.
        for (const char* path : {"compare", "undo"}) {
            const QString p = QLatin1String(path);
            QTest::newRow(qPrintable(p + QStringLiteral(", a level")))
                << p << InputLevel << false << true;
            QTest::newRow(qPrintable(p + QStringLiteral(", a dial locked again")))
                << p << Dry << false << false;
            QTest::newRow(qPrintable(p + QStringLiteral(", a dial unlocked")))
                << p << Dry << true << true;
        }
    }
    void everyPathKeepsTheRule()
    {
        QFETCH(QString, path);
        QFETCH(int, parameter);
        QFETCH(bool, unlocked);
        QFETCH(bool, sent);
        const auto [target, other] = targetAndOther(parameter);
        Session t;
        TformMain& m = t.e.main();
        if (unlocked)
            toggleLock(t);
        const QString name(ParameterSet::info(parameter).windowName);

        if (path == QLatin1String("preset file") || path == QLatin1String("pasted line")) {
            setOnPedal(t, parameter, other);
            t.request();
            PresetValues values = currentValues(t.e.parameters);
            values[std::size_t(parameter)] = target;
            t.sent();
            if (path == QLatin1String("preset file")) {
                QVERIFY(QDir().mkpath(EditorFolders(t.e.documents.path()).preset()));
                const QString file =
                    QDir(EditorFolders(t.e.documents.path()).preset()).filePath("p.txt");
                QByteArray lines;
                for (std::uint32_t v : values)
                    lines += hexNumber(v, 8).toLatin1() + "\r\n";
                QVERIFY(writeFile(file, lines));
                t.e.prompts.fileNames.enqueue(file);
                m.ui().menuLoadPreset->trigger();
            } else {
                QGuiApplication::clipboard()->setText(presetTextLine(values));
                m.ui().menuPastePreset->trigger();
            }
        } else if (path == QLatin1String("restore from a file")) {
            setOnPedal(t, parameter, target);
            t.request();
            const QString file = QDir(t.e.documents.path()).filePath("b.json");
            QVERIFY(writeFile(file, deviceBackupJson(m.connection().information()->fields)));
            setOnPedal(t, parameter, other);
            t.request();
            t.sent();
            t.e.prompts.fileNames.enqueue(file);
            t.e.prompts.answers.enqueue(true);
            m.ui().menuRestoreSettings->trigger();
        } else if (path == QLatin1String("restore from the history")) {
            setOnPedal(t, parameter, target);
            t.request();
            setOnPedal(t, parameter, other);
            t.request();
            t.sent();
            m.ui().menuPedalHistory->trigger();
            PedalHistoryWindow* w = m.backups().historyWindow();
            QVERIFY(w && w->lstHistory->topLevelItemCount() >= 2);
            w->lstHistory->topLevelItem(1)->setSelected(true);
            t.e.prompts.answers.enqueue(true);
            w->btnRestore->click();
        } else if (path == QLatin1String("kept settings")) {
            setOnPedal(t, parameter, target);
            t.request();
            m.ui().menuFirmwareUpgradeMode->trigger(); // keeps the backup
            m.ui().menuFirmwareUpgradeMode->trigger();
            m.connection().firmwareUpgraded();
            setOnPedal(t, parameter, other);
            t.sent();
            t.e.prompts.answers.enqueue(true);
            m.ui().btnRequest->click();
        } else {
            // The pedal holds the target; the window turns the dial away from it, unlocked, and
            // the lock is put back unless the row keeps it off.
            setOnPedal(t, parameter, target);
            t.request();
            if (!unlocked && parameter == Dry)
                toggleLock(t);
            ArcDial* dial = parameter == Dry ? t.s().dialDry : t.s().dialInputLevel;
            QVERIFY(t.s().enterDialValue(dial, QStringLiteral("300")));
            if (!unlocked && parameter == Dry)
                toggleLock(t);
            QCOMPARE(onPedal(t, parameter), other);
            t.sent();
            if (path == QLatin1String("compare"))
                m.ui().menuCompare->trigger();
            else
                m.ui().menuUndo->trigger();
        }

        const QStringList messages = t.sent();
        QCOMPARE(sentTo(t, messages, parameter), sent && parameter != Range);
        QCOMPARE(onPedal(t, parameter), sent ? target : other);
        // The dial shows what the pedal holds, and what kept the pedal's value is named.
        QCOMPARE(t.e.parameters.value(parameter), onPedal(t, parameter));
        const QLabel* status = m.ui().lblStatus;
        const QString said = status->text() + QLatin1Char('\n') + status->toolTip();
        if (!sent)
            QVERIFY2(said.contains(name), qPrintable(said));
    }
};

QTEST_MAIN(TestMessageRule)
#include "tst_message_rule.moc"
