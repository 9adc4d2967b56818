// The status line says what happened, in full: a turn of a dial named once when it ends, with the
// value the pedal was sent; the common texts whole at the label's designed width and font in each
// of the seven looks; and Back Up's confirmation where the player looks.

#include "SettingsSession.h"
#include "backup/BackupController.h"
#include "backup/DeviceBackup.h"
#include "connection/ConnectionController.h"
#include "connection/UpgradeModeNews.h"
#include "device/DeviceInformation.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "firmware/UpgradeProgress.h"
#include "parameters/PlayerValues.h"
#include "preferences/Looks.h"
#include "presets/PresetController.h"
#include "presets/PresetFiles.h"
#include "presets/PresetText.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QDir>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

#include <functional>

using namespace gravoc;
using namespace gravoc::test;

namespace {

constexpr int InputLevel = 11;
constexpr int Wave2Pitch = 14;
const QRect DesignedPlace(9, 113, 174, 17);

void turnWheel(QWidget& widget)
{
    const QPointF centre(10, 10);
    QWheelEvent event(centre, widget.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
}

// What the pedal holds of a parameter, as the player reads it.
QString heldOnPedal(Session& t, int index)
{
    PedalState& pedal = t.pedal().state();
    return playerValueText(index, pedal.valueByAddress[pedal.parameterAddresses[index]]);
}

// A preset file of the values given in the preset folder.
QString writePreset(TformMain& m, const QString& name, const PresetValues& values)
{
    QDir().mkpath(m.presets().presetFolder());
    const QString path = QDir(m.presets().presetFolder()).filePath(name);
    QStringList lines;
    for (std::uint32_t v : values)
        lines << hexNumber(v, 8);
    QString reason;
    writeWholeFile(path, presetFileBytes(lines.join(QLatin1Char('\r'))), &reason);
    return path;
}

} // namespace

class TestStatusWords : public QObject {
    Q_OBJECT

private:
    // The editor whose status label the texts are shown on, and the look it wears.
    std::unique_ptr<EditorFixture> m_probe;
    int m_look = -1;

private slots:
    void cleanupTestCase()
    {
        m_probe.reset();
        qApp->setStyleSheet(QString());
    }

    // A turn is named once, when it ends, with the value the pedal was sent; while it goes on the
    // line keeps what it said. A typed value and a pitch row are named as they are taken.
    void aTurnIsNamedWhenItEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("dial");
        QTest::addColumn<int>("index");
        QTest::newRow("keys") << "keys"
                              << "dialInputLevel" << InputLevel;
        QTest::newRow("a drag") << "drag"
                                << "dialInputLevel" << InputLevel;
        QTest::newRow("a wheel burst") << "wheel"
                                       << "dialInputLevel" << InputLevel;
        QTest::newRow("a typed value") << "typed"
                                       << "dialInputLevel" << InputLevel;
        QTest::newRow("a pitch row") << "pitch" << QString() << Wave2Pitch;
    }
    void aTurnIsNamedWhenItEnds()
    {
        QFETCH(QString, how);
        QFETCH(QString, dial);
        QFETCH(int, index);
        Session t;
        t.request();
        TformFXsettings& s = t.s();
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        const StatusLabel* label = t.e.main().ui().lblStatus;
        const QString before = QStringLiteral("Status: Values read from the pedal");
        QCOMPARE(label->text(), before);
        ArcDial* d = dialNamed(s, dial);
        t.sent();
        if (how == QLatin1String("keys")) {
            // Held down: the presses repeat, and only letting go ends the turn.
            for (int n = 0; n < 5; ++n) {
                QTest::keyPress(d, Qt::Key_Up);
                QCOMPARE(label->text(), before);
            }
            QVERIFY(t.sent().size() >= 5);
            QTest::keyRelease(d, Qt::Key_Up);
        } else if (how == QLatin1String("drag")) {
            const QPoint press(20, 20);
            const QPoint origin = press + QPoint(QApplication::startDragDistance(), 0);
            QTest::mousePress(d, Qt::LeftButton, {}, press);
            QTest::mouseMove(d, origin);
            for (int x = 4; x <= 40; x += 4) {
                QTest::mouseMove(d, origin + QPoint(x, 0));
                QCOMPARE(label->text(), before);
            }
            QVERIFY(t.sent().size() >= 5);
            QTest::mouseRelease(d, Qt::LeftButton, {}, origin + QPoint(40, 0));
        } else if (how == QLatin1String("wheel")) {
            for (int n = 0; n < 4; ++n) {
                turnWheel(*d);
                QCOMPARE(label->text(), before);
            }
            QCOMPARE(t.sent().size(), 4);
            // The burst ends when the wheel pauses.
            QTRY_VERIFY_WITH_TIMEOUT(label->text() != before, ArcDial::WheelPauseMs * 5);
        } else if (how == QLatin1String("typed")) {
            QVERIFY(s.enterDialValue(d, QStringLiteral("700")));
        } else {
            s.cmbVariableWavePitch->setCurrentIndex(
                s.cmbVariableWavePitch->currentIndex() == 19 ? 20 : 19);
        }
        const QString name(ParameterSet::info(index).windowName);
        const QString named = QStringLiteral("Status: %1 %2 sent").arg(name, heldOnPedal(t, index));
        QCOMPARE(label->text(), named);
        QCOMPARE(label->shownText(), named);
        if (how == QLatin1String("typed"))
            QCOMPARE(named, QStringLiteral("Status: Input Level 700 sent"));
        // Once: nothing more is said after the end.
        QTest::qWait(ArcDial::WheelPauseMs + 100);
        QCOMPARE(label->text(), named);
    }

    // A turn whose message did not go says so, with the reason in the tooltip.
    void aTurnNotSentSaysSo()
    {
        Session t;
        t.request();
        ArcDial* d = t.s().dialInputLevel;
        t.e.driver.failNext(SimulatedDriver::Call::Write, FT_IO_ERROR);
        QTest::keyClick(d, Qt::Key_Up);
        const StatusLabel* label = t.e.main().ui().lblStatus;
        const QString shown = playerValueText(InputLevel, t.e.parameters.value(InputLevel));
        QCOMPARE(label->text(), QStringLiteral("Status: Input Level %1 not sent").arg(shown));
        QVERIFY2(label->toolTip().startsWith(
                     QStringLiteral("Status: Input Level %1 not sent: ").arg(shown)),
                 qPrintable(label->toolTip()));
    }

    // Back Up Pedal Settings says it on the line, with the whole path in its tooltip.
    void backUpIsConfirmedWhereThePlayerLooks()
    {
        Session t;
        const QString path = QDir(t.e.documents.path()).filePath(QStringLiteral("settings.json"));
        t.e.prompts.fileNames.enqueue(path);
        t.e.main().ui().menuBackUpSettings->trigger();
        QVERIFY(QFileInfo(path).isFile());
        const StatusLabel* label = t.e.main().ui().lblStatus;
        QCOMPARE(label->text(), QStringLiteral("Status: Backed up: settings.json"));
        QCOMPARE(label->shownText(), label->text());
        QVERIFY2(label->toolTip().endsWith(QStringLiteral("\nSettings backed up to ") +
                                           QDir::toNativeSeparators(path)),
                 qPrintable(label->toolTip()));
        // A name too long for the line: the line says it shorter, the tooltip whole.
        const QString longer =
            QDir(t.e.documents.path()).filePath(QStringLiteral("settings-2026-12-14.json"));
        t.e.prompts.fileNames.enqueue(longer);
        t.e.main().ui().menuBackUpSettings->trigger();
        QCOMPARE(label->text(), QStringLiteral("Status: Settings backed up"));
        QVERIFY2(label->toolTip().startsWith(
                     QStringLiteral("Status: Backed up: settings-2026-12-14.json\n")),
                 qPrintable(label->toolTip()));
        QVERIFY(label->toolTip().endsWith(QDir::toNativeSeparators(longer)));
    }

    // The common texts of the status line, as the editor makes them, each whole at the label's
    // designed place, width and font in each of the seven looks.
    void commonTextsFitInEveryLook_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("text");
        // Made by the editor itself, event by event, on a simulated pedal.
        QList<std::pair<QString, QString>> texts;
        {
            Session t;
            TformMain& m = t.e.main();
            const StatusLabel* label = m.ui().lblStatus;
            const auto keep = [&](const QString& what) { texts.append({what, label->text()}); };
            const auto step = [&](const QString& what, const std::function<void()>& event) {
                event();
                keep(what);
            };
            step("request", [&] { m.ui().btnRequest->click(); });
            PresetValues values = currentValues(t.e.parameters);
            values[InputLevel] = 700u << 13;
            values[12] = 300u << 13;
            // Three texts once cut at the designed width, in the forms they now take.
            step("preset Fat Octave.txt", [&] {
                m.presets().loadPresetFile(
                    writePreset(m, QStringLiteral("Fat Octave.txt"), values));
            });
            values[0] = 600u << 13; // Dry, locked
            step("preset, Dry not taken", [&] {
                m.presets().loadPresetFile(
                    writePreset(m, QStringLiteral("Fat Octave 2.txt"), values));
            });
            values[5] = 10; // Low Pass, the pedal's own
            step("paste, Dry and Low Pass not taken",
                 [&] { m.presets().pastePresetText(presetTextLine(values)); });
            step("undo the preset", [&] { m.ui().menuUndo->trigger(); });
            step("redo the preset", [&] { m.ui().menuRedo->trigger(); });
            step("preset saved", [&] {
                t.e.prompts.fileNames.enqueue(
                    QDir(m.presets().presetFolder()).filePath(QStringLiteral("Fat Octave 3.txt")));
                m.ui().menuSavePreset->trigger();
            });
            step("a turn", [&] { QTest::keyClick(t.s().dialWave2Level, Qt::Key_Up); });
            step("a typed value",
                 [&] { t.s().enterDialValue(t.s().dialWave2Level, QStringLiteral("1023")); });
            step("compare", [&] { m.ui().menuCompare->trigger(); });
            step("compare ended", [&] { m.ui().menuCompare->trigger(); });
            step("assign", [&] { m.ui().btnAssign->click(); });
            step("footswitch", [&] { m.ui().btnSetFootswitchMode->click(); });
            step("save parameters", [&] { m.ui().btnSaveParameters->click(); });
            step("midi channel 16", [&] { t.e.midiItem(QStringLiteral("16"))->trigger(); });
            step("back up", [&] {
                t.e.prompts.fileNames.enqueue(
                    QDir(t.e.documents.path())
                        .filePath(QStringLiteral("settings-2026-12-14.json")));
                m.ui().menuBackUpSettings->trigger();
            });
            step("restored, except Range", [&] {
                DeviceBackup backup = *deviceBackupOf(*m.connection().information()).backup;
                backup.values[InputLevel] = 100u << 13;
                backup.values[10] = backup.values[10] == 3 ? 5 : 3; // Range
                t.e.prompts.answers.enqueue(true);
                m.backups().restoreBackup(backup, QStringLiteral("the backup"));
            });
            step("upgrade mode on, backup kept",
                 [&] { m.ui().menuFirmwareUpgradeMode->trigger(); });
            step("upgrade mode off", [&] { m.ui().menuFirmwareUpgradeMode->trigger(); });
            step("disconnect", [&] { m.ui().menuDisconnect->trigger(); });
            step("midi offline", [&] { t.e.midiItem(QStringLiteral("3"))->trigger(); });
            step("scan", [&] { m.ui().menuScan->trigger(); });
            step("upgrade mode on, offline", [&] { m.ui().menuFirmwareUpgradeMode->trigger(); });
            step("connected to the bootloader", [&] { t.connect(); });
            step("upgrading", [&] { m.statusLine().show(upgradeStatusText(45, 12000)); });
        }
        // Made by the status line from the outcomes of the commands that get no answer.
        for (const QString& why : {QStringLiteral("no answer"), QStringLiteral("busy")})
            texts.append({QStringLiteral("request failed: ") + why,
                          QStringLiteral("Status: Request failed: ") + why});
        texts.append({QStringLiteral("kept settings put back, except Range"),
                      QStringLiteral("Status: Put back, except Range")});
        texts.append(
            {QStringLiteral("compare ended by a turn"),
             QStringLiteral("Status: ") + QLatin1String(PresetController::CompareEndedByTurn)});
        QStringList seen;
        for (const auto& [what, text] : texts)
            seen << text;
        // Every look, one after the other, so that each sheet is applied once.
        for (int look = 0; look < LookMenuItemCount; ++look) {
            for (const auto& [what, text] : texts)
                QTest::addRow("look %d, %s", look, qPrintable(what)) << look << text;
        }
        // The three texts once cut at the designed width, in their current forms.
        QVERIFY(seen.contains(QStringLiteral("Status: Preset Fat Octave: 2 sent")));
        QVERIFY(seen.contains(QStringLiteral("Status: Disconnect, then Connect")));
        QVERIFY(seen.contains(QStringLiteral("Status: Bootloader connected")));
    }
    void commonTextsFitInEveryLook()
    {
        QFETCH(int, look);
        QFETCH(QString, text);
        if (!m_probe)
            m_probe = std::make_unique<EditorFixture>();
        if (look != m_look) {
            const std::optional<QString> sheet = lookStyleSheet(lookResourceName(look));
            QVERIFY(sheet.has_value());
            qApp->setStyleSheet(*sheet);
            m_look = look;
        }
        TformMain& m = m_probe->main();
        StatusLabel* label = m.ui().lblStatus;
        m.statusLine().showAsIs(text);
        label->ensurePolished();
        QCOMPARE(label->geometry(), DesignedPlace);
        QCOMPARE(label->font().family(), QStringLiteral("Arial"));
        QVERIFY2(label->shownText() == text,
                 qPrintable(QStringLiteral("drawn as \"%1\", %2 of %3 pixels")
                                .arg(label->shownText())
                                .arg(label->fontMetrics().horizontalAdvance(text))
                                .arg(label->contentsRect().width())));
    }
};

QTEST_MAIN(TestStatusWords)
#include "tst_status_words.moc"
