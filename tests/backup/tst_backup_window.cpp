// The settings backup in the editor, on the simulated pedal: Back Up, Restore (what will change,
// the question, the pedal's record as the proof), the pedal history each Request keeps and its
// window, and Read on Connect.

#include "SettingsSession.h"
#include "TestFiles.h"
#include "backup/BackupController.h"
#include "backup/PedalHistory.h"
#include "backup/PedalHistoryWindow.h"
#include "device/DeviceInformation.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTreeWidget>

using namespace gravoc;
using namespace gravoc::test;

namespace {

constexpr std::uint32_t level(int l)
{
    return std::uint32_t(l) << 13;
}

// Sets a value the simulated pedal holds, as if turned on the pedal itself.
void setOnPedal(Session& t, int parameter, std::uint32_t value)
{
    PedalState& s = t.pedal().state();
    s.valueByAddress[s.parameterAddresses[std::size_t(parameter)]] = value;
}

std::uint32_t onPedal(Session& t, int parameter)
{
    const PedalState& s = t.pedal().state();
    const auto found = s.valueByAddress.find(s.parameterAddresses[std::size_t(parameter)]);
    return found == s.valueByAddress.end() ? 0 : found->second;
}

// What the pedal reports now, read as the Request button reads it.
DeviceBackup pedalRecord(Session& t)
{
    t.request();
    return t.e.main().connection().information()->fields;
}

QStringList historyFiles(Session& t)
{
    QStringList names;
    for (const PedalHistoryEntry& e : readPedalHistory(pedalHistoryFolder(t.e.documents.path())))
        names << QFileInfo(e.path).fileName();
    return names;
}

// The lines of the restore's messages that follow the heading, as a player reads them.
QString afterHeading(const QString& message, const QString& heading)
{
    const qsizetype at = message.indexOf(heading);
    return at < 0 ? QString()
                  : message.mid(at + heading.size()).section(QStringLiteral("\n\n"), 0, 0);
}

// The tool tip on show, if any.
QLabel* shownTip()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return qobject_cast<QLabel*>(w);
    }
    return nullptr;
}

} // namespace

class TestBackupWindow : public QObject {
    Q_OBJECT

private slots:
    void backUpSavesTheRecordItReads_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("a name without extension") << "mine"
                                                  << "mine.json";
        QTest::newRow("a name with one") << "pedal.json"
                                         << "pedal.json";
        QTest::newRow("cancelled") << ""
                                   << "";
    }
    void backUpSavesTheRecordItReads()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        Session t;
        setOnPedal(t, 0, level(640));
        const QString folder = t.e.documents.path();
        if (!chosen.isEmpty())
            t.e.prompts.fileNames.enqueue(QDir(folder).filePath(chosen));
        QVERIFY(t.e.main().ui().menuBackUpSettings->isEnabled());
        t.e.main().ui().menuBackUpSettings->trigger();

        // It reads the pedal first: the dials show what it saves.
        QCOMPARE(t.e.parameters.value(0), level(640));
        const RecordingPrompts::FileDialog dialog = t.e.prompts.fileDialogs.last();
        QCOMPARE(dialog.filter, QStringLiteral("Settings backups (*.json)"));
        QCOMPARE(dialog.defaultSuffix, QStringLiteral("json"));
        if (written.isEmpty()) {
            QCOMPARE(t.e.prompts.messages, QStringList());
            return;
        }
        const QString path = QDir(folder).filePath(written);
        const DeviceBackupResult read = readDeviceBackupFile(path);
        QVERIFY2(read.backup, qPrintable(read.refusal));
        QCOMPARE(read.backup->values[0], level(640));
        // The same bytes as gravoc backup writes of that record.
        QCOMPARE(fileBytes(path),
                 deviceBackupJson(*deviceBackupOf(*t.e.main().connection().information()).backup));
        QCOMPARE(t.e.prompts.messages, QStringList{QStringLiteral("Settings backed up to ") +
                                                   QDir::toNativeSeparators(path)});
    }

    // The restore as the editor runs it: the file, what will change, the question, the core's
    // messages, and the pedal's own record at the end.
    void restoreShowsWhatChangesAndEndsWithThePedalsRecord_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("willChange"); // the question's list; empty: no question
        QTest::addColumn<QString>("reported");   // the closing message's list
        QTest::addColumn<QString>("message");    // else the message the player reads
        QTest::addColumn<std::uint32_t>("dryAfter");
        QTest::newRow("a value, yes") << "dry" << true << "Dry 512 \u2192 640"
                                      << "Dry 512 \u2192 640"
                                      << "" << level(640);
        QTest::newRow("a value, no") << "dry" << false << "Dry 512 \u2192 640"
                                     << ""
                                     << "" << level(512);
        QTest::newRow("nothing differs")
            << "" << true << ""
            << ""
            << "Nothing was sent: the pedal holds the backup %1 already." << level(512);
        QTest::newRow("the pedal runs another effect")
            << "pedal runs 5" << true << ""
            << ""
            << "The backup was taken of effect 4 (Gravoc MK3 0004), but the pedal runs effect 5. "
               "Upload the backup's effect first (Upload Selected). Nothing was sent."
            << level(512);
        QTest::newRow("an effect the editor does not carry")
            << "backup of 5" << true << ""
            << ""
            << "The backup %1 was taken of effect 5, which this editor does not carry. Nothing "
               "was sent."
            << level(512);
        QTest::newRow("the pedal does not take it")
            << "other address" << true << "Dry 512 \u2192 640"
            << ""
            << "After the restore the pedal reports other values for: Dry" << level(512);
    }
    void restoreShowsWhatChangesAndEndsWithThePedalsRecord()
    {
        QFETCH(QString, edit);
        QFETCH(bool, yes);
        QFETCH(QString, willChange);
        QFETCH(QString, reported);
        QFETCH(QString, message);
        QFETCH(std::uint32_t, dryAfter);
        Session t;
        t.e.main().ui().menuEnableAllParameters->trigger(); // Dry is restored only unlocked
        setOnPedal(t, 0, level(512));
        DeviceBackup backup = pedalRecord(t);
        if (edit == QLatin1String("dry") || edit == QLatin1String("other address"))
            backup.values[0] = level(640);
        if (edit == QLatin1String("backup of 5"))
            backup.effectNumber = 5;
        if (edit == QLatin1String("pedal runs 5"))
            t.pedal().state().effectNumber = 5;
        if (edit == QLatin1String("other address")) {
            // The pedal's algorithm keeps Dry elsewhere than the header the editor reads.
            t.pedal().state().parameterAddresses[0] = 0x0200;
            setOnPedal(t, 0, level(512));
        }
        const QString path = QDir(t.e.documents.path()).filePath(QStringLiteral("b.json"));
        QVERIFY(writeFile(path, deviceBackupJson(backup)));
        const QString shown = QDir::toNativeSeparators(path);
        t.e.prompts.messages.clear();
        t.e.prompts.fileNames.enqueue(path);
        t.e.prompts.answers.enqueue(yes);
        QVERIFY(t.e.main().ui().menuRestoreSettings->isEnabled());
        t.e.main().ui().menuRestoreSettings->trigger();

        if (willChange.isEmpty()) {
            QCOMPARE(t.e.prompts.questions, QStringList());
        } else {
            QCOMPARE(t.e.prompts.questions.size(), 1);
            QCOMPARE(
                afterHeading(t.e.prompts.questions.first(), QStringLiteral("What will change:\n")),
                willChange);
        }
        if (!reported.isEmpty()) {
            QCOMPARE(t.e.prompts.messages.size(), 1);
            QCOMPARE(afterHeading(t.e.prompts.messages.first(),
                                  QStringLiteral("The pedal now reports:\n")),
                     reported);
        } else if (!message.isEmpty()) {
            QCOMPARE(t.e.prompts.messages, QStringList{message.arg(shown)});
        } else {
            QCOMPARE(t.e.prompts.messages, QStringList());
        }
        QCOMPARE(onPedal(t, 0), dryAfter);
        // The dials show what the pedal reports.
        QCOMPARE(t.e.parameters.value(0), onPedal(t, 0));
    }

    // What no message of the editor sets is named in the question and at the end.
    void whatNoMessageSetsIsNamed()
    {
        Session t;
        t.e.main().ui().menuEnableAllParameters->trigger();
        setOnPedal(t, 0, level(512));
        DeviceBackup backup = pedalRecord(t);
        backup.values[0] = level(700);
        backup.values[10] = backup.values[10] == 3 ? 5 : 3; // Range: the pedal's own
        backup.footswitchMode = backup.footswitchMode == 1 ? 2 : 1;
        const QString path = QDir(t.e.documents.path()).filePath(QStringLiteral("b.json"));
        QVERIFY(writeFile(path, deviceBackupJson(backup)));
        t.e.prompts.fileNames.enqueue(path);
        t.e.prompts.answers.enqueue(true);
        t.e.main().ui().menuRestoreSettings->trigger();
        const QString notRestored = QStringLiteral("Not restored:\nRange (the backup holds");
        const QString question = t.e.prompts.questions.value(0);
        QVERIFY2(question.contains(notRestored), qPrintable(question));
        // Each difference in one list: Range is not among what will change.
        const QString willChange = afterHeading(question, QStringLiteral("What will change:\n"));
        QVERIFY2(willChange.contains(QStringLiteral("Dry 512 \u2192 700")), qPrintable(question));
        QVERIFY2(!willChange.contains(QStringLiteral("Range")), qPrintable(question));
        QCOMPARE(question.count(QStringLiteral("Range")), 1);
        QCOMPARE(t.e.prompts.messages.size(), 1);
        QVERIFY2(t.e.prompts.messages.first().contains(notRestored),
                 qPrintable(t.e.prompts.messages.first()));
        QCOMPARE(t.pedal().state().footswitchMode, backup.footswitchMode);
        QCOMPARE(onPedal(t, 0), level(700));
        // The end never calls restored what was not.
        QCOMPARE(t.e.main().ui().lblStatus->text(),
                 QStringLiteral("Status: Restored, except Range"));
        QVERIFY(t.e.main().ui().lblStatus->toolTip().startsWith(
            QStringLiteral("Status: Settings restored, except Range\n")));
        // The Range dial kept the pedal's value, and says why; Dry, restored, has no mark.
        const ArcDial* range = dialNamed(t.s(), QStringLiteral("dialRange"));
        QVERIFY(range->isNotTaken());
        QVERIFY2(range->toolTip().contains(
                     QStringLiteral("Not restored (no message of the editor sets Range): the "
                                    "backup holds %1. Set it on the pedal.")
                         .arg(backup.values[10])),
                 qPrintable(range->toolTip()));
        QVERIFY(!dialNamed(t.s(), QStringLiteral("dialDry"))->isNotTaken());
        // The next read takes the mark away.
        t.e.prompts.messages.clear();
        t.request();
        QVERIFY(!range->isNotTaken());
    }

    // A value the restore sent and the pedal did not take is marked on its dial.
    void whatThePedalDidNotTakeIsMarked()
    {
        Session t;
        setOnPedal(t, 11, level(512));
        DeviceBackup backup = pedalRecord(t);
        backup.values[11] = level(700); // Input Level, which the pedal ignores
        backup.values[12] = level(300); // Wave Clip, which it takes
        t.pedal().faults().ignoredAddress = t.pedal().state().parameterAddresses[11];
        const QString path = QDir(t.e.documents.path()).filePath(QStringLiteral("b.json"));
        QVERIFY(writeFile(path, deviceBackupJson(backup)));
        t.e.prompts.fileNames.enqueue(path);
        t.e.prompts.answers.enqueue(true);
        t.e.main().ui().menuRestoreSettings->trigger();
        QCOMPARE(onPedal(t, 12), level(300));
        QCOMPARE(onPedal(t, 11), level(512));
        const ArcDial* input = dialNamed(t.s(), QStringLiteral("dialInputLevel"));
        QVERIFY(input->isNotTaken());
        QVERIFY2(input->toolTip().contains(QStringLiteral("Not taken: the restore sent 700, and "
                                                          "the pedal reports 512.")),
                 qPrintable(input->toolTip()));
        QVERIFY(!dialNamed(t.s(), QStringLiteral("dialClipWave"))->isNotTaken());
    }

    void aFileThatIsNoBackupSendsNothing()
    {
        Session t;
        const QString path = QDir(t.e.documents.path()).filePath(QStringLiteral("b.json"));
        QVERIFY(writeFile(path, "{\"format\": \"something else\"}"));
        t.e.prompts.fileNames.enqueue(path);
        t.e.main().ui().menuRestoreSettings->trigger();
        QCOMPARE(t.e.prompts.messages.size(), 1);
        QVERIFY(t.e.prompts.messages.first().startsWith(QStringLiteral("Error loading file: ")));
        QVERIFY(t.e.prompts.messages.first().endsWith(QStringLiteral(" Nothing was sent.")));
        QCOMPARE(t.sent(), QStringList());
    }

    // Each answered Request keeps the settings, never the same state twice in a row.
    void eachRequestKeepsThePedalsSettings()
    {
        Session t;
        QCOMPARE(historyFiles(t).size(), 0);
        t.request();
        QCOMPARE(historyFiles(t).size(), 1);
        t.request();
        QCOMPARE(historyFiles(t).size(), 1);
        setOnPedal(t, 0, level(300));
        t.request();
        const QStringList files = historyFiles(t);
        QCOMPARE(files.size(), 2);
        const DeviceBackupResult newest = readDeviceBackupFile(
            QDir(pedalHistoryFolder(t.e.documents.path())).filePath(files.first()));
        QVERIFY(newest.backup);
        QVERIFY(*newest.backup == t.e.main().connection().information()->fields);
    }

    // Every answer cut between the CR and LF of field 40, its tail late: each answer after the
    // first is the tail of the one before with the start of its own, and two of them agree.
    // Such a patchwork never reaches the history, the dials or the status line as read.
    void aCutAnswerNeverReachesTheHistory_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::newRow("600 ms") << 600;
        QTest::newRow("1200 ms") << 1200;
        QTest::newRow("1900 ms") << 1900;
    }
    void aCutAnswerNeverReachesTheHistory()
    {
        QFETCH(int, gapMs);
        Session t;
        setOnPedal(t, 0, level(300));
        t.request();
        const QStringList kept = historyFiles(t);
        QCOMPARE(kept.size(), 1);
        const DeviceBackup truth = t.e.main().connection().information()->fields;

        setOnPedal(t, 0, level(700)); // what a patchwork would carry in, were it taken
        const QByteArray record = t.pedal().deviceInformationRecord();
        int cut = 0;
        for (int n = 0; n < 40; ++n)
            cut = int(record.indexOf('\r', cut)) + 1;
        t.pedal().faults().splitAfter = cut;
        t.pedal().faults().splitGapMs = gapMs;
        for (int n = 0; n < 4; ++n) {
            t.e.prompts.messages.clear();
            t.e.main().ui().btnRequest->click();
            QVERIFY(!t.e.prompts.messages.isEmpty()); // refused, in words
            QCOMPARE(historyFiles(t), kept);
            QVERIFY(t.e.main().connection().information()->fields == truth);
        }
    }

    // The history's window: each state with its time, its effect and how it differs from now;
    // Restore takes one back as a backup file is.
    void theHistoryWindowListsAndRestores()
    {
        Session t;
        t.e.main().ui().menuEnableAllParameters->trigger(); // Dry is restored only unlocked
        setOnPedal(t, 0, level(512));
        t.request();
        setOnPedal(t, 0, level(640));
        t.request();
        const int kept = historyFiles(t).size();
        t.e.main().ui().menuPedalHistory->trigger();
        PedalHistoryWindow* w = t.e.main().backups().historyWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->lstHistory->topLevelItemCount(), kept);
        QTreeWidgetItem* newest = w->lstHistory->topLevelItem(0);
        QTreeWidgetItem* before = w->lstHistory->topLevelItem(1);
        QCOMPARE(newest->text(PedalHistoryWindow::EffectColumn),
                 QStringLiteral("effect 4 (Gravoc MK3 0004)"));
        QCOMPARE(newest->text(PedalHistoryWindow::DifferenceColumn),
                 QStringLiteral("The same as now"));
        QCOMPARE(before->text(PedalHistoryWindow::DifferenceColumn),
                 QStringLiteral("Dry 640 \u2192 512"));
        QVERIFY(!w->btnRestore->isEnabled()); // nothing selected yet

        before->setSelected(true);
        QVERIFY(w->btnRestore->isEnabled());
        // The list is made again as the restore's Requests keep states: its rows go.
        const QString beforeTaken = before->text(PedalHistoryWindow::TakenColumn);
        t.e.prompts.answers.enqueue(true);
        w->btnRestore->click();
        QCOMPARE(t.e.prompts.questions.size(), 1);
        QVERIFY(t.e.prompts.questions.first().startsWith(
            QStringLiteral("Restore the settings kept at %1 to the pedal?").arg(beforeTaken)));
        QVERIFY(t.e.prompts.questions.first().contains(QStringLiteral("Dry 640 \u2192 512")));
        QCOMPARE(onPedal(t, 0), level(512));
        // The restore's own Request kept the state it brought back, and the list follows.
        QCOMPARE(historyFiles(t).size(), kept + 1);
        QCOMPARE(w->lstHistory->topLevelItemCount(), kept + 1);
        QCOMPARE(w->lstHistory->topLevelItem(0)->text(PedalHistoryWindow::DifferenceColumn),
                 QStringLiteral("The same as now"));

        // Off line the restore waits; the list stays.
        t.e.main().ui().menuDisconnect->trigger();
        w->lstHistory->topLevelItem(1)->setSelected(true);
        QVERIFY(!w->btnRestore->isEnabled());
        QVERIFY(!t.e.main().ui().menuRestoreSettings->isEnabled());
        QVERIFY(t.e.main().ui().menuPedalHistory->isEnabled());
    }

    // A state of other firmware or another effect says so first, though no restore changes
    // either; one the editor cannot read is listed as such and cannot be restored.
    void theHistorySaysWhatNoRestoreChanges()
    {
        Session t;
        const DeviceBackup now = pedalRecord(t);
        DeviceBackup older = now;
        older.firmwareVersion = 0x13;
        older.effectNumber = 5;
        older.values[0] = level(100);
        const QString folder = pedalHistoryFolder(t.e.documents.path());
        const QDateTime day = QDateTime::currentDateTimeUtc().addDays(-1);
        QVERIFY(keepInPedalHistory(folder, older, day).kept);
        QVERIFY(writeFile(QDir(folder).filePath(pedalHistoryFileName(day.addSecs(-60))), "{}"));
        t.e.main().ui().menuPedalHistory->trigger();
        QTreeWidget* list = t.e.main().backups().historyWindow()->lstHistory;
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(1)->text(PedalHistoryWindow::EffectColumn),
                 QStringLiteral("effect 5"));
        QCOMPARE(list->topLevelItem(1)->text(PedalHistoryWindow::DifferenceColumn),
                 QStringLiteral("effect 4 \u2192 5; firmware 12 \u2192 13; Dry 0 \u2192 100"));
        QTreeWidgetItem* unreadable = list->topLevelItem(2);
        QVERIFY(unreadable->text(PedalHistoryWindow::DifferenceColumn)
                    .startsWith(QStringLiteral("Cannot be read: ")));
        unreadable->setSelected(true);
        QVERIFY(!t.e.main().backups().historyWindow()->btnRestore->isEnabled());
    }

    // A row's summary may be longer than its column: the window opens wide enough for it where
    // the screen allows (not for the reason a state cannot be read), and the row's tip, over
    // any of its columns, holds its whole text and stays on the screen however long its lines.
    void historyRowsAreWholeInTheirTip_data()
    {
        QTest::addColumn<QString>("differs");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<bool>("restorable");
        QTest::addColumn<bool>("summaryFits");
        const QStringList many{"Dry 640 \u2192 512",        "Input Level 512 \u2192 700",
                               "Wave II Pitch 7 \u2192 12", "Sub Mix 0 \u2192 300",
                               "-1 OCT 0 \u2192 576",       "Control I: none \u2192 Dry",
                               "footswitch mode 0 \u2192 1"};
        QTest::newRow("seven differences")
            << QStringLiteral("Dry 640 \u2192 512; Input Level 512 \u2192 700; Wave II Pitch 7 "
                              "\u2192 12; and 4 more")
            << many << true << true;
        QTest::newRow("the same as now")
            << QStringLiteral("The same as now") << QStringList{"The same as now"} << true << true;
        const QString refusal =
            QStringLiteral("Cannot be read: /home/player/Documents/KORVA/Gravoc MK3/history/"
                           "settings-20261214-180000-000.json is not a settings backup. The "
                           "assignment of \"Control I\" is 0, which names no parameter of effect "
                           "4; a backup names each assigned parameter by its name.");
        QTest::newRow("cannot be read") << refusal << QStringList{refusal} << false << false;
    }
    void historyRowsAreWholeInTheirTip()
    {
        QFETCH(QString, differs);
        QFETCH(QStringList, details);
        QFETCH(bool, restorable);
        QFETCH(bool, summaryFits);
        PedalHistoryWindow w;
        const QString path = QStringLiteral("/home/player/Documents/KORVA/Gravoc MK3/history/"
                                            "settings-20261214-180000-000.json");
        PedalHistoryWindow::Row row{path,
                                    QStringLiteral("2026-12-14 18:00:00"),
                                    restorable ? QStringLiteral("effect 4 (Gravoc MK3 0004)")
                                               : QStringLiteral("-"),
                                    differs,
                                    details.join(QLatin1Char('\n')),
                                    restorable};
        PedalHistoryWindow::Row newest{QStringLiteral("/h/settings-20261214-190000-000.json"),
                                       QStringLiteral("2026-12-14 19:00:00"),
                                       QStringLiteral("effect 4 (Gravoc MK3 0004)"),
                                       QStringLiteral("The same as now"),
                                       QStringLiteral("The same as now"),
                                       true};
        w.showRows(QStringLiteral("Compared with what the pedal reported to its last Request."),
                   {newest, row});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect screen = w.screen()->availableGeometry();
        QVERIFY(w.width() <= screen.width());
        if (!summaryFits) // the reason is no summary: the tip has it, the window keeps its width
            QCOMPARE(w.width(), 640);
        QTreeWidget* list = w.lstHistory;
        const QAbstractItemView* view = list; // where a column's text width is public
        QTreeWidgetItem* item = list->topLevelItem(1);
        QCOMPARE(item->text(PedalHistoryWindow::DifferenceColumn), differs);
        if (summaryFits) // not cut to an ellipsis
            QVERIFY2(list->columnWidth(PedalHistoryWindow::DifferenceColumn) >=
                         view->sizeHintForColumn(PedalHistoryWindow::DifferenceColumn),
                     qPrintable(
                         QStringLiteral("column %1, text %2")
                             .arg(list->columnWidth(PedalHistoryWindow::DifferenceColumn))
                             .arg(view->sizeHintForColumn(PedalHistoryWindow::DifferenceColumn))));

        // The same whole text over each column: when, the effect, every difference, the file.
        const QString tip = item->toolTip(PedalHistoryWindow::TakenColumn);
        const QString plain = QTextDocumentFragment::fromHtml(tip).toPlainText();
        for (const QString& part : QStringList{QStringLiteral("2026-12-14 18:00:00"),
                                               item->text(PedalHistoryWindow::EffectColumn),
                                               QDir::toNativeSeparators(path)} +
                                       details)
            QVERIFY2(plain.contains(part), qPrintable(part + QStringLiteral(" in ") + plain));
        QCOMPARE(plain.contains(QStringLiteral("Differs from now:")), restorable);
        for (int column : {PedalHistoryWindow::EffectColumn, PedalHistoryWindow::DifferenceColumn})
            QCOMPARE(item->toolTip(column), tip);

        // Shown where the player points, the tip is whole on the screen.
        for (int column : {PedalHistoryWindow::TakenColumn, PedalHistoryWindow::DifferenceColumn}) {
            const QPoint at = list->visualItemRect(item).topLeft() +
                              QPoint(list->columnViewportPosition(column) + 4, 4);
            QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &help);
            QLabel* shown = shownTip();
            QVERIFY(shown);
            QCOMPARE(shown->text(), tip);
            const QRect geometry(shown->mapToGlobal(QPoint(0, 0)), shown->size());
            QVERIFY2(screen.contains(geometry),
                     qPrintable(QStringLiteral("tip %1 wide on a screen %2 wide")
                                    .arg(geometry.width())
                                    .arg(screen.width())));
            QToolTip::hideText();
        }
    }

    void readOnConnectFollowsTheSetting_data()
    {
        QTest::addColumn<QByteArray>("remembered"); // empty: no choice made yet
        QTest::addColumn<bool>("reads");
        QTest::newRow("no choice yet: on") << QByteArray() << true;
        QTest::newRow("turned off") << QByteArray("0") << false;
        QTest::newRow("turned on") << QByteArray("1") << true;
    }
    void readOnConnectFollowsTheSetting()
    {
        QFETCH(QByteArray, remembered);
        QFETCH(bool, reads);
        EditorFixture e{{Pedal}, EditorFixture::ReadOnConnect::AsRemembered};
        // The choice is read at start-up: the editor is started again over the same folder.
        if (!remembered.isEmpty()) {
            const QString path = ConnectionController::readOnConnectFilePath(e.documents.path());
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QVERIFY(writeFile(path, remembered));
            e.windows.reset();
            e.windows = std::make_unique<EditorWindows>(e.context);
        }
        QAction* item = e.main().ui().menuReadOnConnect;
        QVERIFY(item->isCheckable());
        QCOMPARE(item->isChecked(), reads);
        PedalSimulator& pedal = e.pedal(Pedal.serialNumber);
        pedal.state().valueByAddress[pedal.state().parameterAddresses[0]] = level(777);
        e.main().ui().menuConnect->trigger();
        QCOMPARE(e.main().connection().state().informationRead, reads);
        QCOMPARE(e.parameters.value(0), reads ? level(777) : 0u);
        QCOMPARE(e.prompts.messages, QStringList());
        QCOMPARE(e.main().ui().lblFirmwareVersion->text(),
                 reads ? QStringLiteral("Firmware Version: 12")
                       : QLatin1String(ConnectionController::FirmwareVersionDesignText));

        // Changed, it is remembered for the next start.
        item->trigger();
        QCOMPARE(ConnectionController::savedReadOnConnect(e.documents.path()), !reads);
        e.main().ui().menuDisconnect->trigger();
        e.windows.reset();
        e.windows = std::make_unique<EditorWindows>(e.context);
        QCOMPARE(e.main().ui().menuReadOnConnect->isChecked(), !reads);
    }
};

QTEST_MAIN(TestBackupWindow)
#include "tst_backup_window.moc"
