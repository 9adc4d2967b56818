#include "EditorFixture.h"
#include "app/BusyCommands.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "presets/PresetFiles.h"
#include "widgets/MenuMnemonics.h"
#include "widgets/WrapButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace gravoc;
using test::EditorFixture;

namespace {

const FtDeviceEntry Pedal{"GVA001", "FT230X Basic UART"};

// The editor with the pedal connected in upgrade mode, its bootloader answering.
struct UpgradeSession {
    UpgradeSession()
    {
        e.main().ui().menuFirmwareUpgradeMode->trigger();
        e.main().ui().menuConnect->trigger();
    }
    TformFirmwareUpgrade& window() { return *e.windows->formFirmwareUpgrade; }
    PedalSimulator& pedal() { return e.pedal(Pedal.serialNumber); }
    void choose() { window().cmbFirmwareChoose->setCurrentIndex(0); }
    // Through the window, from the menu: true when it completed.
    bool upgrade()
    {
        e.main().ui().menuStartFirmwareUpgrade->trigger();
        choose();
        e.prompts.messages.clear();
        window().btnUpgradeFirmware->click();
        return e.prompts.messages.contains(
            QStringLiteral("Firmware Upgrade Complete, device will now restart"));
    }

    EditorFixture e{{Pedal}};
};

// The editor started again over the same documents folder, as after a restart.
void restartEditor(EditorFixture& e)
{
    e.windows.reset();
    e.windows = std::make_unique<EditorWindows>(e.context);
}

} // namespace

class TestFirmwareWindow : public QObject {
    Q_OBJECT

private slots:
    void theDesignedWindow()
    {
        EditorFixture e;
        TformFirmwareUpgrade& w = *e.windows->formFirmwareUpgrade;
        QCOMPARE(w.windowTitle(), QStringLiteral("Firmware Upgrade"));
        // Enlarged from the designed 196 x 141 for its title and the line under the bar; the
        // designed controls stay where they are.
        QVERIFY(w.width() >= 196 && w.height() > 141);
        QCOMPARE(w.cmbFirmwareChoose->geometry(), QRect(8, 8, 179, 32));
        QCOMPARE(w.cmbFirmwareChoose->count(), 1);
        QCOMPARE(w.cmbFirmwareChoose->itemText(0), QStringLiteral("Firmware_2"));
        QCOMPARE(w.cmbFirmwareChoose->currentIndex(), -1);
        QCOMPARE(w.btnUpgradeFirmware->geometry(), QRect(8, 48, 179, 33));
        QCOMPARE(w.btnUpgradeFirmware->text(), QStringLiteral("Upgrade Firmware"));
        QCOMPARE(w.ProgressBar1->geometry(), QRect(8, 94, 179, 35));
        QVERIFY(!w.isVisible());
    }

    void theMenuShowsTheWindowAndTheModeToggles()
    {
        UpgradeSession s;
        TformMain& m = s.e.main();
        QVERIFY(m.ui().menuStartFirmwareUpgrade->isEnabled());
        QCOMPARE(s.e.prompts.messages,
                 QStringList{"Connection to bootloader succeeded, ready for firmware upgrade"});
        m.ui().menuStartFirmwareUpgrade->trigger();
        QVERIFY(s.window().isVisible());

        EditorFixture e;
        e.main().ui().menuFirmwareUpgradeMode->trigger();
        e.main().ui().menuFirmwareUpgradeMode->trigger();
        QVERIFY(!e.connection.firmwareUpgradeMode);
        QVERIFY(!e.main().ui().menuFirmwareUpgradeMode->isChecked());
        e.main().ui().chkFirmwareUpgradeMode->setChecked(true);
        QVERIFY(e.connection.firmwareUpgradeMode);
    }

    void choosingTheImageLogsItsVersion()
    {
        UpgradeSession s;
        s.e.log.clear();
        s.choose();
        QCOMPARE(s.e.log.lines(), QStringList({"Firmware Version: 2", "Firmware_2"}));
        QCOMPARE(s.window().upgrade().firmwareVersionNumber, 2);
    }

    // The whole upgrade through the window: every chunk reaches the flash, the marker follows,
    // Go is sent, and the editor is back in normal mode with the pedal reporting its new
    // firmware. (That Go waits for the completion message is the procedure's own test.)
    void aCompleteUpgradeThroughTheWindow()
    {
        UpgradeSession s;
        TformMain& m = s.e.main();
        m.ui().menuStartFirmwareUpgrade->trigger();
        s.choose();
        s.e.prompts.messages.clear();
        // The bar's phases as it moves: its format and its range (one bar over the whole).
        QStringList phases;
        QProgressBar* bar = s.window().ProgressBar1;
        QObject::connect(bar, &QProgressBar::valueChanged, [&] {
            const QString phase = QStringLiteral("%1 of %2").arg(bar->format()).arg(bar->maximum());
            if (phases.isEmpty() || phases.last() != phase)
                phases << phase;
        });
        s.window().btnUpgradeFirmware->click();

        QCOMPARE(s.e.prompts.messages,
                 QStringList{"Firmware Upgrade Complete, device will now restart"});
        const BootloaderSimulator& boot = s.pedal().bootloader();
        QCOMPARE(boot.goCount(), 1);
        QFile image(QStringLiteral(":/data/FIRMWARE_2"));
        QVERIFY(image.open(QIODevice::ReadOnly));
        const QByteArray bytes = image.readAll();
        QCOMPARE(boot.flash().left(bytes.size()), bytes);
        QCOMPARE(boot.flashAt(BootloaderSimulator::VersionMarkerAddress, 8),
                 QByteArray(7, '\0') + char(2));
        // The chunks written, then the image and the marker's block read back.
        QCOMPARE(phases, QStringList({"Writing %p% of 1000", "Checking %p% of 1000"}));
        // Complete, with the bar full.
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(bar->text(), QStringLiteral("Upgraded 100%"));
        // Nothing more to do until the bootloader is connected again, and the button says so.
        QCOMPARE(s.window().btnUpgradeFirmware->toolTip(),
                 QString::fromLatin1(TformFirmwareUpgrade::CompletedHint));

        QVERIFY(!s.window().isVisible());
        QVERIFY(!s.window().btnUpgradeFirmware->isEnabled());
        QVERIFY(!m.ui().menuFirmwareUpgradeMode->isChecked());
        QVERIFY(!s.e.connection.firmwareUpgradeMode);
        QVERIFY(m.ui().btnRequest->isEnabled());
        QVERIFY(m.ui().btnUpload->isEnabled());
        QVERIFY(m.ui().menuStartFirmwareUpgrade->isEnabled());

        m.ui().btnRequest->click();
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: 02"));
    }

    // Showing the firmware window starts nothing, so "Start Firmware Upgrade" stays usable while
    // the upgrade runs: a window closed meanwhile comes back with the progress reached, and the
    // upgrade runs on to its end.
    void quittingDuringTheUpgradeAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No: the upgrade runs on") << false;
        QTest::newRow("Yes: the upgrade stops and the editor closes") << true;
    }
    void quittingDuringTheUpgradeAsksFirst()
    {
        QFETCH(bool, answer);
        UpgradeSession s;
        TformMain& m = s.e.main();
        m.show();
        m.ui().menuStartFirmwareUpgrade->trigger();
        s.choose();
        s.e.prompts.messages.clear();
        s.e.prompts.answers.enqueue(answer);
        QProgressBar* bar = s.window().ProgressBar1;
        bool asked = false;
        connect(bar, &QProgressBar::valueChanged, this, [&] {
            if (!asked && bar->value() >= 50) {
                asked = true;
                m.close();
            }
        });
        s.window().btnUpgradeFirmware->click();

        QCOMPARE(s.e.prompts.questions,
                 QStringList{QLatin1String(FirmwareController::QuitDuringUpgradeQuestion)});
        QCOMPARE(m.isVisible(), !answer);
        if (answer) {
            QVERIFY(bar->value() < bar->maximum()); // stopped where it was
            QVERIFY(!s.e.prompts.messages.contains(
                QStringLiteral("Firmware Upgrade Complete, device will now restart")));
        } else {
            QCOMPARE(s.e.prompts.messages,
                     QStringList{"Firmware Upgrade Complete, device will now restart"});
        }
        // With no upgrade running, closing asks nothing.
        m.show();
        m.close();
        QCOMPARE(s.e.prompts.questions.size(), 1);
        QVERIFY(!m.isVisible());
    }

    void aWindowClosedDuringTheUpgradeComesBack()
    {
        UpgradeSession s;
        TformMain& m = s.e.main();
        m.ui().menuStartFirmwareUpgrade->trigger();
        s.choose();
        s.e.prompts.messages.clear();
        QProgressBar* bar = s.window().ProgressBar1;
        bool closed = false;
        bool reopened = false;
        bool hiddenWhileRunning = false;
        bool enabledWhileRunning = false;
        int progressAtReopen = -1;
        // The user acts as the bar moves (the upgrade's waits hardly sleep: the bootloader's
        // answers are there by the time the editor looks).
        connect(bar, &QProgressBar::valueChanged, this, [&] {
            if (!s.e.connection.isBusy())
                return;
            if (!closed && bar->value() >= 50) {
                closed = true;
                s.window().close();
                hiddenWhileRunning = !s.window().isVisible();
            } else if (closed && !reopened && bar->value() >= 100) {
                reopened = true;
                enabledWhileRunning = m.ui().menuStartFirmwareUpgrade->isEnabled();
                m.ui().menuStartFirmwareUpgrade->trigger();
                progressAtReopen = s.window().isVisible() ? bar->value() : -1;
                QVERIFY2(m.ui().lblStatus->text().startsWith(QStringLiteral("Status: Upgrading: ")),
                         qPrintable(m.ui().lblStatus->text()));
            }
        });
        s.window().btnUpgradeFirmware->click();

        QVERIFY(closed && reopened);
        QVERIFY(hiddenWhileRunning);
        QVERIFY(enabledWhileRunning);
        QVERIFY2(progressAtReopen >= 100, "the window came back showing the upgrade's progress");
        QCOMPARE(s.e.prompts.messages,
                 QStringList{"Firmware Upgrade Complete, device will now restart"});
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!s.window().isVisible()); // hidden at the end, as after any complete upgrade
        QVERIFY(m.ui().menuStartFirmwareUpgrade->isEnabled());
    }

    // A refused chunk stops the upgrade, and so does a check that finds a bit that did not take
    // or cannot read the flash back: the user learns where and what to do, nothing claims
    // success, no Go is sent, everything stays ready, and the retry in the same run succeeds.
    void aFailedUpgradeLeavesEverythingReadyForARetry_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("a chunk refused")
            << "chunk" << QStringList{"chunk 103", "bootloader", "the upgrade can be run again"};
        QTest::newRow("a bit that did not take, then one refused read")
            << "flip"
            << QStringList{"the flash at address 0x08000000 holds", "the upgrade can be run again"};
        QTest::newRow("every read refused")
            << "unreadable"
            << QStringList{"written but not checked", "Run the upgrade again",
                           "To start the firmware as it was written, unchecked, switch the pedal "
                           "off and on"};
    }
    void aFailedUpgradeLeavesEverythingReadyForARetry()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, told);
        UpgradeSession s;
        TformMain& m = s.e.main();
        m.ui().menuStartFirmwareUpgrade->trigger();
        s.choose();
        s.e.prompts.messages.clear();
        BootloaderSimulator& boot = s.pedal().bootloader();
        // Frames: the sync, Get, the erase's two, then three per chunk (command, address, data).
        if (fault == "chunk")
            boot.faults().nackAtFrame = 4 + 3 * 103 + 2;
        if (fault == "flip") {
            boot.faults().flipWriteAddress = 0x08000000;
            boot.faults().refusedReads = 1;
        }
        if (fault == "unreadable")
            boot.faults().refusedReads = BootloaderFaults::EveryRead;
        s.window().btnUpgradeFirmware->click();
        QCOMPARE(s.e.prompts.messages.size(), 1);
        const QString failure = s.e.prompts.messages.first();
        for (const QString& part : told)
            QVERIFY2(failure.contains(part), qPrintable(failure));
        QCOMPARE(boot.goCount(), 0);
        QVERIFY(s.window().isVisible());
        // The bar stays where the upgrade stopped; the line under it says what to do.
        QCOMPARE(s.window().lblUpgradeState->text(),
                 QString::fromLatin1(TformFirmwareUpgrade::StoppedText));
        QVERIFY(s.window().btnUpgradeFirmware->isEnabled());
        QVERIFY(m.ui().menuFirmwareUpgradeMode->isChecked());
        QVERIFY(m.ui().menuFirmwareUpgradeMode->isEnabled());
        QVERIFY(m.ui().menuStartFirmwareUpgrade->isEnabled());
        QVERIFY(!m.ui().btnRequest->isEnabled());

        boot.faults() = BootloaderFaults{};
        s.e.prompts.messages.clear();
        s.window().btnUpgradeFirmware->click();
        QCOMPARE(s.e.prompts.messages,
                 QStringList{"Firmware Upgrade Complete, device will now restart"});
        QCOMPARE(boot.goCount(), 1);
    }

    // After a completed upgrade the window waits, and says why, until the bootloader answers a
    // connect again; a connect in normal mode does not bring the button back.
    void anotherUpgradeAtTheNextBootloaderConnect_data()
    {
        QTest::addColumn<bool>("upgradeMode");
        QTest::newRow("connected again in upgrade mode") << true;
        QTest::newRow("connected again in normal mode") << false;
    }
    void anotherUpgradeAtTheNextBootloaderConnect()
    {
        QFETCH(bool, upgradeMode);
        UpgradeSession s;
        TformMain& m = s.e.main();
        const QString designHint = s.window().btnUpgradeFirmware->toolTip();
        QVERIFY(s.upgrade());
        QVERIFY(!s.window().btnUpgradeFirmware->isEnabled());
        QCOMPARE(s.window().btnUpgradeFirmware->toolTip(),
                 QString::fromLatin1(TformFirmwareUpgrade::CompletedHint));

        m.ui().menuDisconnect->trigger();
        if (upgradeMode)
            m.ui().menuFirmwareUpgradeMode->trigger();
        m.ui().menuConnect->trigger();
        QCOMPARE(s.window().btnUpgradeFirmware->isEnabled(), upgradeMode);
        QCOMPARE(s.window().btnUpgradeFirmware->toolTip(),
                 upgradeMode ? designHint
                             : QString::fromLatin1(TformFirmwareUpgrade::CompletedHint));
        if (!upgradeMode)
            return;
        QCOMPARE(s.window().ProgressBar1->value(), 0);
        QCOMPARE(s.window().ProgressBar1->text(), QStringLiteral("0%"));
        QVERIFY(s.upgrade());
        QCOMPARE(s.pedal().bootloader().goCount(), 2);
    }

    // Whether the window shows or not, the status line tells the whole upgrade's progress and the
    // time left, from the erase on (never "waiting for the pedal..."), and ends as before.
    void theStatusLineTellsTheProgress_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("window closed") << true;
        QTest::newRow("window open") << false;
    }
    void theStatusLineTellsTheProgress()
    {
        QFETCH(bool, closeWindow);
        UpgradeSession s;
        TformMain& m = s.e.main();
        m.ui().menuStartFirmwareUpgrade->trigger();
        s.choose();
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Bootloader connected"));
        QStringList said;
        // Looked at at every wait of the upgrade (the erase's included) and at every move of the
        // bar.
        const auto look = [&] {
            if (closeWindow && s.window().isVisible())
                s.window().close();
            const QString text = m.ui().lblStatus->text();
            if (s.e.connection.isBusy() && (said.isEmpty() || said.last() != text))
                said << text;
        };
        s.e.pacer.onIdle = look;
        connect(s.window().ProgressBar1, &QProgressBar::valueChanged, this, look);
        s.window().btnUpgradeFirmware->click();
        s.e.pacer.onIdle = nullptr;
        QCOMPARE(s.pedal().bootloader().goCount(), 1);
        // The progress gives way to how the upgrade ended.
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Firmware upgraded"));
        QVERIFY(!said.contains(QString::fromLatin1(BusyCommands::WaitingText)));
        // Up to 100 % and never back, with the time left once a step is done.
        const QRegularExpression line(
            QStringLiteral("^Status: Upgrading: (\\d+) %(, (\\d+) (s|min) left)?$"));
        int percent = 0;
        for (const QString& text : said) {
            const QRegularExpressionMatch match = line.match(text);
            QVERIFY2(match.hasMatch(), qPrintable(text));
            QVERIFY2(match.captured(1).toInt() >= percent, qPrintable(text));
            QVERIFY2(match.captured(1).toInt() == 0 || match.hasCaptured(3), qPrintable(text));
            percent = match.captured(1).toInt();
        }
        QCOMPARE(percent, 100);
        QVERIFY2(said.size() > 50, qPrintable(QString::number(said.size())));
    }

    // "Fast Upgrade (no fixed pauses)": what the documents folder remembers at the start, what a
    // click remembers, and the pace the next upgrade takes.
    void fastUpgradeIsRememberedAndSetsThePace_data()
    {
        QTest::addColumn<QByteArray>("saved"); // empty: no file
        QTest::addColumn<bool>("fast");
        QTest::newRow("nothing saved: paced") << QByteArray() << false;
        QTest::newRow("saved on") << QByteArray("1") << true;
        QTest::newRow("saved on, with a line break") << QByteArray("1\r\n") << true;
        QTest::newRow("saved off") << QByteArray("0") << false;
        QTest::newRow("anything else: paced") << QByteArray("fast") << false;
    }
    void fastUpgradeIsRememberedAndSetsThePace()
    {
        QFETCH(QByteArray, saved);
        QFETCH(bool, fast);
        EditorFixture e{{Pedal}};
        const QString path = FirmwareController::fastUpgradeFilePath(e.context.documentsFolder);
        if (!saved.isEmpty()) {
            QString reason;
            QVERIFY(makeFolder(QFileInfo(path).absolutePath(), &reason));
            QVERIFY2(writeWholeFile(path, saved, &reason), qPrintable(reason));
        }
        restartEditor(e);
        QAction* item = e.main().ui().menuFastUpgrade;
        QCOMPARE(withoutMnemonic(item->text()), QStringLiteral("Fast Upgrade (no fixed pauses)"));
        QVERIFY(item->isCheckable());
        QCOMPARE(item->isChecked(), fast);
        // An added item: the designed ones keep their places.
        const QList<QAction*> items = e.main().ui().menuFirmwareUpgrade->actions();
        QCOMPARE(items.indexOf(e.main().ui().menuFirmwareUpgradeMode), 0);
        QCOMPARE(items.indexOf(e.main().ui().menuStartFirmwareUpgrade), 1);
        QCOMPARE(items.last(), item);

        // The next upgrade takes the pace: no pause between the bytes of a frame when fast.
        e.main().ui().menuFirmwareUpgradeMode->trigger();
        e.main().ui().menuConnect->trigger();
        e.main().ui().menuStartFirmwareUpgrade->trigger();
        TformFirmwareUpgrade& w = *e.windows->formFirmwareUpgrade;
        w.cmbFirmwareChoose->setCurrentIndex(0);
        e.pacer.pauses.clear();
        w.btnUpgradeFirmware->click();
        QCOMPARE(e.pedal(Pedal.serialNumber).bootloader().goCount(), 1);
        QCOMPARE(e.pacer.pauses.contains(BootloaderProtocol::BytePauseMs), !fast);

        // A click turns it over, and the next start finds it so.
        item->trigger();
        QCOMPARE(item->isChecked(), !fast);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fast ? QByteArray("0") : QByteArray("1"));
        file.close();
        restartEditor(e);
        QCOMPARE(e.main().ui().menuFastUpgrade->isChecked(), !fast);
        QCOMPARE(e.context.pedal().firmwareUpgrade().fast, !fast);
    }

    // Nothing chosen, or the stand-in image on a real device: nothing is sent, and the window
    // stays as it was.
    void refusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("standInAllowed");
        QTest::addColumn<QString>("message");
        QTest::newRow("no image chosen")
            << false << true << "Choose a firmware image in the list first.";
        QTest::newRow("the stand-in on a real device")
            << true << false << QString::fromLatin1(TformFirmwareUpgrade::StandInRefusal);
    }
    void refusedBeforeAnythingIsSent()
    {
        QFETCH(bool, choose);
        QFETCH(bool, standInAllowed);
        QFETCH(QString, message);
        UpgradeSession s;
        s.e.context.standInAllowed = standInAllowed;
        // Nothing chosen: as when the editor carries several images (the only one is chosen
        // when the window opens).
        if (!choose)
            s.e.windows->formFirmwareUpgrade->cmbFirmwareChoose->addItem(
                QStringLiteral("Firmware_3"));
        s.e.main().ui().menuStartFirmwareUpgrade->trigger();
        if (choose)
            s.choose();
        s.pedal().clearReceived();
        s.e.prompts.messages.clear();
        s.window().btnUpgradeFirmware->click();
        QCOMPARE(s.e.prompts.messages, QStringList{message});
        QVERIFY(s.pedal().received().isEmpty());
        QVERIFY(s.window().isVisible());
        QVERIFY(s.window().btnUpgradeFirmware->isEnabled());
        QVERIFY(s.e.connection.firmwareUpgradeMode);
    }
};

QTEST_MAIN(TestFirmwareWindow)
#include "tst_firmware_window.moc"
