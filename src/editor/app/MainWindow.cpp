/*
 * Builds the editor's main window and wires its labels, buttons, effect list, timers and menus to
 * the controller objects that do the work: connection, effects, presets, looks, version check,
 * firmware and pedal following. The constructor's order matters. Controls and menus come first,
 * then the controllers that receive pointers to them, then the handlers that route clicks into
 * those controllers through guarded calls, and last the start-up steps. The other windows arrive
 * later through setters that pass each one on to the controllers. An application-wide event filter
 * handles the console shortcut and the effect list's keys.
 */
#include "app/MainWindow.h"

#include "algorithms/AlgorithmController.h"
#include "algorithms/EffectLibrary.h"
#include "app/BusyCommands.h"
#include "app/PrintConsole.h"
#include "backup/BackupController.h"
#include "base/Prompts.h"
#include "connection/ConnectionController.h"
#include "connection/PedalFollower.h"
#include "context/ErrorHandler.h"
#include "firmware/FirmwareController.h"
#include "firmware/FirmwareUpgrade.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "notecut/NoteTrackingFilterWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/SettingsCommands.h"
#include "preferences/FXInfoWindow.h"
#include "preferences/LookController.h"
#include "preferences/VersionController.h"
#include "presets/EditHistory.h"
#include "presets/PresetController.h"
#include "procedures/PedalProcedures.h"
#include "setlist/SetListController.h"
#include "widgets/StatusLine.h"
#include "widgets/WindowPlacement.h"
#include "widgets/WrapButton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace gravoc {

namespace {

// Client area of the main window. Two controls lie below it on purpose and are never seen.
constexpr int ClientWidth = 354;
constexpr int ClientHeight = 244;

// Sets the object name, which addControlHints matches its table against, and the geometry in the
// parent's coordinates. It returns the same pointer with its own type, so the result can be
// assigned straight to a typed member.
template <typename W> W* named(W* widget, const char* name, int x, int y, int w, int h)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Callers pass enabled or visible as false for items that start greyed out or hidden; the action
// is still created and named either way.
QAction* addItem(QMenu* menu, const char* name, const QString& text, bool enabled = true,
                 bool visible = true)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    action->setVisible(visible);
    return action;
}

// Menu bars only: submenus inside a menu are made with QMenu::addMenu directly.
QMenu* addMenu(QMenuBar* bar, const char* name, const QString& title)
{
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

// CustomizeWindowHint makes only the listed hints apply, and the list has no maximise button.
// Together with setFixedSize, this keeps the window at one size.
TformMain::TformMain(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_context(context)
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(QStringLiteral("Gravoc Editor"));
    // The fixed size cuts off every control placed below its bottom edge, whatever its y.
    setFixedSize(ClientWidth, ClientHeight);
    move(37, 31);

    // Controls and menus must exist before createControllers, which stores pointers to them.
    createControls();
    createMenus();
    // These labels show what a device reports (its description, its answers): never as markup.
    for (QLabel* label :
         {m_ui.lblDeviceName, static_cast<QLabel*>(m_ui.lblStatus), m_ui.lblFirmwareVersion})
        label->setTextFormat(Qt::PlainText);
    // Controllers come before connectHandlers, because the handler lambdas copy the controller
    // pointers when they are connected. Connected earlier, they would capture null.
    createControllers();
    connectHandlers();
    // Installed on the application, the filter sees key presses meant for every object in every
    // window, not just this one.
    qApp->installEventFilter(this);

    FormCreate();
    addMenusAndKeys();
    addBackupMenus();
    addConnectionMark();
    // applyCommandState also runs on each connection state change; this first call sets the menus
    // after start-up detection has run.
    applyCommandState();
}

void TformMain::setSettingsWindow(TformFXsettings* settings)
{
    // Every controller is told, null included. A null window clears their pointers and, through
    // the return below, makes no connections.
    m_formFXsettings = settings;
    m_connection->setSettingsWindow(settings);
    m_follower->setSettingsWindow(settings);
    m_settingsCommands->setSettingsWindow(settings);
    m_algorithms->setSettingsWindow(settings);
    m_presets->setSettingsWindow(settings);
    m_setLists->setSettingsWindow(settings);
    if (!settings)
        return;
    settings->setHistory(m_editHistory);
    // A turn, a typed value or a pitch row is named on the status line once it is done.
    connect(settings, &TformFXsettings::valueSent, this,
            [this](const ProcedureOutcome& outcome, const QString& sent) {
                // The check runs for each value sent, before the usual outcome is shown.
                if (m_presets->takeCompareEndedByTurn()) {
                    // The compare it ended is the news; what went to the pedal joins the tooltip.
                    m_statusLine->show(
                        QString::fromLatin1(PresetController::CompareEndedByTurn),
                        QString::fromLatin1(PresetController::CompareEndedByTurnDetail) +
                            QLatin1Char('\n') + sent);
                    return;
                }
                // Any other value sent is named with its outcome as usual.
                m_statusLine->showOutcome(outcome, sent);
            });
    // What a restore did not put back is marked on the dials, as what a preset did not take.
    if (m_backups)
        connect(m_backups, &BackupController::dialsNotRestored, settings,
                &TformFXsettings::markNotTaken);
    // The settings window shows the compare and switches it as the menu item does.
    connect(m_presets, &PresetController::compareChanged, settings, &TformFXsettings::showCompare);
    // The button goes through the menu item, so both take one path. A checkable button toggles
    // itself on each click, so its state is then forced to match isComparing, whether or not a
    // compare started.
    connect(settings->btnCompare, &QPushButton::clicked, this, [this, settings] {
        m_ui.menuCompare->trigger();
        // The button shows the compare, not its own click, whatever the click led to.
        settings->btnCompare->setChecked(m_presets->isComparing());
    });
}

void TformMain::setFirmwareWindow(TformFirmwareUpgrade* firmware)
{
    // Only the firmware controller keeps this window; the main window holds no pointer to it.
    m_firmware->setFirmwareWindow(firmware);
}

TformMain::~TformMain() = default;

void TformMain::createControls()
{
    const QFont arial11 = designFont(QStringLiteral("Arial"), 11);

    m_ui.lblDeviceName =
        named(new QLabel(QStringLiteral("No device found"), this), "lblDeviceName", 9, 39, 174, 17);
    m_ui.btnUpload =
        named(new WrapButton(QStringLiteral("Upload Selected"), this), "btnUpload", 9, 72, 80, 33);
    m_ui.btnRequest =
        named(new QPushButton(QStringLiteral("Request"), this), "btnRequest", 97, 72, 86, 33);
    // Its text stays whole; what does not fit is drawn cut, and the tooltip holds it all.
    m_ui.lblStatus = named(new StatusLabel(QLatin1String(StatusLine::DesignText), this),
                           "lblStatus", 9, 113, 174, 17);
    m_ui.btnSaveParameters = named(new WrapButton(QStringLiteral("Save Parameters"), this),
                                   "btnSaveParameters", 8, 138, 81, 33);
    m_ui.btnAssign =
        named(new QPushButton(QStringLiteral("Assign"), this), "btnAssign", 97, 138, 86, 33);
    m_ui.btnSetFootswitchMode = named(new WrapButton(QStringLiteral("Set Footswitch Mode"), this),
                                      "btnSetFootswitchMode", 9, 179, 80, 31);
    m_ui.lblFirmwareVersion =
        named(new QLabel(QLatin1String(ConnectionController::FirmwareVersionDesignText), this),
              "lblFirmwareVersion", 9, 218, 174, 20);
    // The looks give this label a style of its own.
    m_ui.lblFirmwareVersion->setProperty("styleLookup", QStringLiteral("lblFirmwareVersionStyle1"));

    // Each pointer is cast to QWidget*, so the braced list has one element type and forms an
    // initializer_list.
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui.lblDeviceName), static_cast<QWidget*>(m_ui.lblStatus),
          static_cast<QWidget*>(m_ui.lblFirmwareVersion), static_cast<QWidget*>(m_ui.btnUpload),
          static_cast<QWidget*>(m_ui.btnRequest), static_cast<QWidget*>(m_ui.btnSaveParameters),
          static_cast<QWidget*>(m_ui.btnAssign)})
        w->setFont(arial11);
    // The footswitch button's longer caption gets a font of its own instead of the one above.
    m_ui.btnSetFootswitchMode->setFont(designFont(QStringLiteral("Tahoma"), 10.5));

    m_ui.lstEffects = named(new QListWidget(this), "lstEffects", 191, 32, 154, 206);
    m_ui.lstEffects->setAccessibleName(QStringLiteral("Effects"));
    // The attribute and the style sheet remove the focus frame around the list and the dotted
    // outline around its current item.
    m_ui.lstEffects->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_ui.lstEffects->setStyleSheet(QStringLiteral("QListWidget { outline: 0; }"));

    m_ui.btnOpenEffect =
        named(new QPushButton(QStringLiteral("Open FX"), this), "btnOpenEffect", 157, 32, 26, 31);
    m_ui.btnOpenEffect->setVisible(false);

    m_ui.btnGetFXInfo =
        named(new QPushButton(QStringLiteral("?"), this), "btnGetFXInfo", 161, 179, 22, 22);
    m_ui.btnGetFXInfo->setCursor(Qt::WhatsThisCursor);
    m_ui.btnGetFXInfo->setToolTip(QStringLiteral("About the selected effect"));
    // The info button starts disabled. When enabled, its click shows the selected effect's
    // information window.
    m_ui.btnGetFXInfo->setEnabled(false);

    m_ui.chkFirmwareUpgradeMode =
        named(new QCheckBox(QStringLiteral("Firmware Upgrade Mode"), this),
              "chkFirmwareUpgradeMode", 9, 423, 174, 19);
    // The checkbox is hidden, yet its toggled signal is connected below, and it is handed to the
    // connection controller.
    m_ui.chkFirmwareUpgradeMode->setVisible(false);

    m_ui.lblShowNewVersion = named(new QLabel(this), "lblShowNewVersion", 8, 450, 145, 22);

    m_ui.UploadCheckTimer = new QTimer(this);
    m_ui.UploadCheckTimer->setObjectName(QStringLiteral("UploadCheckTimer"));
    // A 5000 ms interval, not started here: the effect controller receives the timer, and
    // closePedalWindows stops it.
    m_ui.UploadCheckTimer->setInterval(5000);

    m_ui.TimerCheckWebVersion = new QTimer(this);
    m_ui.TimerCheckWebVersion->setObjectName(QStringLiteral("TimerCheckWebVersion"));
    // A 1000 ms interval; the version controller receives this timer.
    m_ui.TimerCheckWebVersion->setInterval(1000);
}

void TformMain::createMenus()
{
    // The bar is a child widget across the top 24 pixels of the fixed client area, which is why
    // the controls start lower down.
    m_ui.MenuBar1 = named(new QMenuBar(this), "MenuBar1", 0, 0, ClientWidth, 24);
    // Without this, on platforms with a global menu bar, the menus would leave the window and the
    // geometry above would not apply.
    m_ui.MenuBar1->setNativeMenuBar(false);

    m_ui.menuFile = addMenu(m_ui.MenuBar1, "menuFile", QStringLiteral("File"));
    m_ui.menuLoadPreset =
        addItem(m_ui.menuFile, "menuLoadPreset", QStringLiteral("Load Preset"), false);
    m_ui.menuSavePreset =
        addItem(m_ui.menuFile, "menuSavePreset", QStringLiteral("Save Preset"), false);
    // Load IR is both disabled and hidden.
    m_ui.menuLoadIR = addItem(m_ui.menuFile, "menuLoadIR", QStringLiteral("Load IR"), false, false);

    m_ui.menuConnection = addMenu(m_ui.MenuBar1, "menuConnection", QStringLiteral("Connection"));
    m_ui.menuScan = addItem(m_ui.menuConnection, "menuScan", QStringLiteral("Scan"));
    m_ui.menuConnect = addItem(m_ui.menuConnection, "menuConnect", QStringLiteral("Connect"));
    m_ui.menuDisconnect =
        addItem(m_ui.menuConnection, "menuDisconnect", QStringLiteral("Disconnect"), false);

    m_ui.menuSettings = addMenu(m_ui.MenuBar1, "menuSettings", QStringLiteral("Settings"));
    m_ui.menuLiveEnable = addItem(m_ui.menuSettings, "menuLiveEnable",
                                  QStringLiteral("Alive Parameters!"), true, false);
    m_ui.menuLiveEnable->setCheckable(true);
    // The Look and MIDI Channel submenus start empty. FormCreate fills them through the look
    // controller and BuildMidiChannelMenu.
    m_ui.menuLook = m_ui.menuSettings->addMenu(QStringLiteral("Look"));
    m_ui.menuLook->setObjectName(QStringLiteral("menuLook"));
    m_ui.menuMIDI = m_ui.menuSettings->addMenu(QStringLiteral("MIDI"));
    m_ui.menuMIDI->setObjectName(QStringLiteral("menuMIDI"));
    m_ui.menuMIDIchannel = m_ui.menuMIDI->addMenu(QStringLiteral("Channel"));
    m_ui.menuMIDIchannel->setObjectName(QStringLiteral("menuMIDIchannel"));
    m_ui.menuEnableAllParameters = addItem(m_ui.menuSettings, "menuEnableAllParameters",
                                           QStringLiteral("Enable All Parameters"));
    m_ui.menuEnableAllParameters->setCheckable(true);
    m_ui.menuNoteCut =
        addItem(m_ui.menuSettings, "menuNoteCut", QStringLiteral("Note Cut..."), false);

    m_ui.menuFirmwareUpgrade =
        addMenu(m_ui.MenuBar1, "menuFirmwareUpgrade", QStringLiteral("Firmware Upgrade"));
    m_ui.menuFirmwareUpgradeMode = addItem(m_ui.menuFirmwareUpgrade, "menuFirmwareUpgradeMode",
                                           QStringLiteral("Upgrade Mode"));
    m_ui.menuFirmwareUpgradeMode->setCheckable(true);
    m_ui.menuStartFirmwareUpgrade = addItem(m_ui.menuFirmwareUpgrade, "menuStartFirmwareUpgrade",
                                            QStringLiteral("Start Firmware Upgrade"), false);

    m_ui.menuInfo = addMenu(m_ui.MenuBar1, "menuInfo", QStringLiteral("Info"));
    m_ui.menuQuickStart =
        addItem(m_ui.menuInfo, "menuQuickStart", QStringLiteral("Quick Start"), true, false);
    m_ui.menuSupport = addItem(m_ui.menuInfo, "menuSupport", QStringLiteral("Support"));
    // These information lines are disabled items; the version controller receives the two version
    // items.
    m_ui.menuAppVersion =
        addItem(m_ui.menuInfo, "menuAppVersion", QStringLiteral("Editor Version: "), false);
    m_ui.menuNewAppVersion = addItem(m_ui.menuInfo, "menuNewAppVersion",
                                     QStringLiteral("New version available:"), false);
    m_ui.menuSerialNumber =
        addItem(m_ui.menuInfo, "menuSerialNumber", QStringLiteral("Serial Number: "), false);
}

void TformMain::createControllers()
{
    // The status line is made first, because the controllers below take a reference to it.
    m_statusLine = std::make_unique<StatusLine>(m_ui.lblStatus, m_context.pedal());
    m_statusLine->clear();
    // Controllers made with new and this as parent are owned by this window through Qt. The status
    // line and the settings commands are owned by unique pointers.
    m_connection = new ConnectionController(m_context,
                                            {m_ui.lblDeviceName, m_ui.lblFirmwareVersion,
                                             m_ui.menuSerialNumber, m_ui.menuFirmwareUpgradeMode,
                                             m_ui.chkFirmwareUpgradeMode, m_ui.menuMIDIchannel},
                                            *m_statusLine, this);
    m_settingsCommands = std::make_unique<SettingsCommands>(m_context, *m_statusLine);
    m_algorithms = new AlgorithmController(
        m_context, {m_ui.lstEffects, m_statusLine.get(), m_ui.UploadCheckTimer}, this);
    m_presets = new PresetController(m_context, {m_ui.menuLoadPreset, m_ui.menuSavePreset},
                                     *m_statusLine, this);
    m_looks = new LookController(m_context, m_ui.menuLook, this);
    m_versionCheck = new VersionController(m_context,
                                           {m_ui.menuAppVersion, m_ui.menuNewAppVersion,
                                            m_ui.lblShowNewVersion, m_ui.TimerCheckWebVersion},
                                           this);
    m_firmware = new FirmwareController(m_context, this);
    // While the editor waits for the pedal the wait cursor shows and the status line says so.
    m_busyCommands = new BusyCommands(this, *m_statusLine);
    // Settings > "Follow the Pedal": never during a compare (the pedal plays the reference) or
    // an upgrade.
    m_follower = new PedalFollower(m_context, *m_connection, *m_statusLine, this);
    // Each busy check is a lambda evaluated later, at the follower's own time, not now.
    m_follower->addBusyCheck([this] { return m_presets->isComparing(); });
    m_follower->addBusyCheck([this] { return m_context.pedal().firmwareUpgrade().isRunning(); });
    // m_setLists is not created in this method, so this check allows it to be null.
    m_follower->addBusyCheck([this] { return m_setLists && m_setLists->stepRunning(); });

    connect(m_connection, &ConnectionController::stateChanged, this, &TformMain::applyCommandState);
    // The connection hands over 15 values. Applying them runs guarded, so an error is shown and
    // does not escape the slot.
    connect(m_connection, &ConnectionController::editsToSend, m_presets,
            [this](const std::array<std::uint32_t, 15>& values) {
                runGuarded(m_context.prompts, [&] {
                    m_presets->applyPresetValues(values, QStringLiteral("your edits"));
                });
            });
    // When the pedal goes off line, the firmware and note-cut windows close and the upload timer
    // stops.
    connect(m_connection, &ConnectionController::wentOffLine, this, &TformMain::closePedalWindows);
    connect(m_algorithms, &AlgorithmController::effectChosen, m_connection,
            &ConnectionController::effectChosen);
    connect(m_algorithms, &AlgorithmController::effectOpened, m_connection,
            &ConnectionController::effectOpened);
    // An effect opened in the settings window takes input when the connection lets it.
    connect(m_algorithms, &AlgorithmController::effectOpened, this,
            [this] { showSettingsControls(m_settingsControls.value_or(false)); });
    connect(m_firmware, &FirmwareController::upgradeCompleted, m_connection,
            &ConnectionController::firmwareUpgraded);
    connect(m_connection, &ConnectionController::bootloaderConnected, m_firmware,
            &FirmwareController::bootloaderConnected);
    // An upgrade the pedal was left in, finished at the player's word.
    connect(m_connection, &ConnectionController::upgradeToFinish, this, [this] {
        runGuarded(m_context.prompts, [this] {
            // When the left upgrade cannot be finished now, the status line asks for a firmware
            // choice, offering a full text and a shorter one.
            if (!m_firmware->finishLeftUpgrade())
                m_statusLine->showFitting(
                    {QStringLiteral("Choose the firmware, then Upgrade Firmware"),
                     QStringLiteral("Choose the firmware")});
        });
    });
    // With the firmware window closed, the status line tells the upgrade's progress.
    connect(m_firmware, &FirmwareController::progressText, m_busyCommands,
            &BusyCommands::showWaiting);
    // How an upgrade ended; a completed one is told by the connection, which follows it.
    connect(&m_context.pedal().firmwareUpgrade(), &FirmwareUpgrade::finished, this,
            [this](const FirmwareUpgrade::Outcome& outcome) {
                using Result = FirmwareUpgrade::Result;
                // Only these three cases get a status text here. A completed upgrade, and a
                // refusal with an empty message, say nothing.
                if (outcome.result == Result::Failed)
                    m_statusLine->show(QStringLiteral("Firmware upgrade failed"));
                else if (outcome.result == Result::NotStarted)
                    m_statusLine->show(QStringLiteral("Firmware written, not started"));
                else if (outcome.result == Result::Refused && !outcome.message.isEmpty())
                    m_statusLine->show(QStringLiteral("Firmware upgrade not started"));
            });
    // Pedal busy changes drive both the wait cursor and the connection's command state.
    connect(&m_context.pedal(), &PedalProcedures::busyChanged, this, [this](bool busy) {
        // A read that follows the pedal is no wait of the player's.
        if (m_follower && m_follower->reading())
            return;
        m_busyCommands->setBusy(busy);
        m_connection->setBusy(busy);
    });
}

void TformMain::connectHandlers()
{
    Prompts& prompts = m_context.prompts;
    // on connects through connectGuarded, with this as the context object and the run's prompts,
    // so each click handler runs guarded and ends with this window.
    const auto on = [this, &prompts](auto* sender, auto signal, auto handler) {
        connectGuarded(sender, signal, this, prompts, std::move(handler));
    };
    ConnectionController* connection = m_connection;
    on(m_ui.menuScan, &QAction::triggered, [connection] { connection->menuScanClick(); });
    on(m_ui.menuConnect, &QAction::triggered, [connection] { connection->ConnectOnClick(); });
    on(m_ui.menuDisconnect, &QAction::triggered,
       [connection] { connection->menuDisconnectClick(); });
    on(m_ui.menuFirmwareUpgradeMode, &QAction::triggered,
       [connection] { connection->menuFirmwareUpgradeModeClick(); });
    on(m_ui.menuStartFirmwareUpgrade, &QAction::triggered,
       [this] { m_firmware->menuStartFirmwareUpgradeClick(); });
    on(m_ui.chkFirmwareUpgradeMode, &QCheckBox::toggled,
       [connection] { connection->chkFirmwareUpgradeModeChange(); });
    on(m_ui.btnRequest, &QPushButton::clicked, [connection] { connection->btnRequestClick(); });
    SettingsCommands* settings = m_settingsCommands.get();
    on(m_ui.btnSaveParameters, &QPushButton::clicked,
       [settings] { settings->btnSaveParametersClick(); });
    on(m_ui.btnAssign, &QPushButton::clicked, [settings] { settings->btnAssignClick(); });
    on(m_ui.btnSetFootswitchMode, &QPushButton::clicked,
       [settings] { settings->btnSetFootswitchModeClick(); });
    // The settings window is attached after construction, so until then this menu item does
    // nothing.
    on(m_ui.menuEnableAllParameters, &QAction::triggered, [this] {
        if (m_formFXsettings)
            m_formFXsettings->OnClickEnableAllParameters(m_ui.menuEnableAllParameters);
    });
    AlgorithmController* algorithms = m_algorithms;
    on(m_ui.btnUpload, &QPushButton::clicked, [algorithms] { algorithms->btnUploadClick(); });
    on(m_ui.UploadCheckTimer, &QTimer::timeout,
       [algorithms] { algorithms->UploadCheckTimerTimer(); });
    on(m_ui.btnOpenEffect, &QPushButton::clicked,
       [algorithms] { algorithms->btnOpenEffectClick(); });
    on(m_ui.menuNoteCut, &QAction::triggered, [this] { menuNoteCutClick(); });
    on(m_ui.menuLoadIR, &QAction::triggered, [algorithms] { algorithms->menuLoadIRClick(); });
    on(m_ui.btnGetFXInfo, &QPushButton::clicked, [this] { btnGetFXInfoClick(); });
    PresetController* presets = m_presets;
    on(m_ui.menuSavePreset, &QAction::triggered, [presets] { presets->menuSavePresetClick(); });
    on(m_ui.menuLoadPreset, &QAction::triggered, [presets] { presets->menuLoadPresetClick(); });
    VersionController* version = m_versionCheck;
    on(m_ui.menuSupport, &QAction::triggered, [version] { version->menuSupportClick(); });
    // The Info menu refreshes its items each time it is about to open.
    on(m_ui.menuInfo, &QMenu::aboutToShow, [version] { version->menuInfoClick(); });
    on(m_ui.TimerCheckWebVersion, &QTimer::timeout,
       [version] { version->checkmostrecentversiononwebsite(); });
    // A plain connect is used here, so the clicked item can be passed on to the guarded call.
    connect(m_ui.lstEffects, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        runGuarded(m_context.prompts, [this, item] { m_algorithms->effetto_cliccato(item); });
    });
}

void TformMain::FormCreate()
{
    // Nothing here may log: the debug console does not exist yet. Driver failures during the
    // listing show as message boxes. An error (a missing effect list) is shown by the general
    // error handler and ends only its own step: the steps after it run all the same.
    runGuarded(m_context.prompts, [this] {
        // Detection and UART defaults share one guarded step: if detection fails, the defaults are
        // skipped too.
        m_connection->DetectDevicesAtStart();
        m_context.pedal().SetUartDefaults();
    });
    // From here on a pedal plugged in or pulled out is noticed without a Scan.
    m_connection->startWatch();
    runGuarded(m_context.prompts, [this] {
        // The list is emptied before loading, so it holds only the entries of this load.
        m_ui.lstEffects->clear();
        m_context.effects.LoadResourceLines(QLatin1String(EffectLibrary::EffectListResource));
        m_algorithms->FillEffectList();
    });
    runGuarded(m_context.prompts, [this] { m_versionCheck->PrepareVersionCheck(); });
    runGuarded(m_context.prompts, [this] {
        m_presets->CreateMakerFolder(QStringLiteral("KORVA"));
        m_presets->CreateProductFolder(QStringLiteral("KORVA"), QStringLiteral("Gravoc MK3"));
    });
    // The look menu items must exist before the saved look is applied.
    runGuarded(m_context.prompts, [this] { m_looks->CreateLookMenuItems(); });
    runGuarded(m_context.prompts, [this] { m_looks->ApplySavedLook(); });
    runGuarded(m_context.prompts, [this] { m_connection->BuildMidiChannelMenu(); });
}

void TformMain::closePedalWindows()
{
    m_firmware->hideWindow();
    if (m_formNoteTrackingFilter)
        m_formNoteTrackingFilter->hide();
    // An upload that ended early leaves its timer running: it would say so again.
    m_ui.UploadCheckTimer->stop();
}

void TformMain::menuNoteCutClick()
{
    // Until the note-cut window is attached, this menu item does nothing.
    if (!m_formNoteTrackingFilter)
        return;
    m_formNoteTrackingFilter->show();
    m_formNoteTrackingFilter->raise();
    m_formNoteTrackingFilter->activateWindow();
}

void TformMain::btnGetFXInfoClick()
{
    if (!m_formFXInfo)
        return;
    // Each click closes and reopens the window, so it comes to the front with the caption of the
    // current effect.
    if (m_formFXInfo->isVisible())
        m_formFXInfo->close();
    placeBelowOnce(m_formFXInfo, this);
    m_formFXInfo->show();
    m_formFXInfo->raise();
    m_formFXInfo->activateWindow();
    // The title and the page come from the effect selected at click time.
    const QString effect = m_context.effects.selectedEffectName;
    m_formFXInfo->setWindowTitle(effect);
    m_formFXInfo->showEffect(effect);
}

// key is passed by reference. Setting it to 0 tells eventFilter the key is used up.
void TformMain::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_P && shift.testFlag(Qt::ControlModifier) &&
        shift.testFlag(Qt::ShiftModifier)) {
        if (m_formPrint) {
            m_formPrint->show();
            m_formPrint->raise();
        }
        // The shortcut is used up even when no console window is attached.
        key = 0;
    }
}

void TformMain::closeEvent(QCloseEvent* event)
{
    // While the firmware controller says no, the close is ignored and the window stays open.
    if (!m_firmware->mayQuit()) {
        event->ignore();
        return;
    }
    // A wait for the pedal under way ends at once, so the editor can close.
    m_context.pedal().cancelWaits();
    QWidget::closeEvent(event);
}

bool TformMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // Key events for objects that are not widgets give null and take neither path below.
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Ctrl+Shift+P opens the debug console from every window of the editor; other keys reach
        // FormKeyDown only from this window, before its focused control.
        const bool console = keyEvent->key() == Qt::Key_P &&
                             keyEvent->modifiers().testFlag(Qt::ControlModifier) &&
                             keyEvent->modifiers().testFlag(Qt::ShiftModifier);
        // The console shortcut counts from any window; other keys reach FormKeyDown only from
        // controls in this window.
        if (widget && (widget->window() == this || console)) {
            int key = keyEvent->key();
            FormKeyDown(key, keyEvent->modifiers());
            // A key FormKeyDown left alone goes on to the list checks and the default handling.
            if (key == 0) {
                keyEvent->accept();
                return true;
            }
        }
        if (widget && widget->window() == this) {
            const int key = keyEvent->key();
            // The effect list moves by exactly one entry per arrow key: its own navigation
            // does not get the key as well.
            if (widget == m_ui.lstEffects && (key == Qt::Key_Up || key == Qt::Key_Down)) {
                // Returning true keeps QListWidget from also moving, which would move two entries
                // per press.
                runGuarded(m_context.prompts, [this, key] { m_algorithms->move_up_or_down(key); });
                return true;
            }
            // Return on an effect opens its settings, as a click does.
            if (widget == m_ui.lstEffects && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                // With no current item, Return is still used up and nothing opens.
                if (QListWidgetItem* item = m_ui.lstEffects->currentItem()) {
                    runGuarded(m_context.prompts,
                               [this, item] { m_algorithms->effetto_cliccato(item); });
                }
                return true;
            }
        }
    }
    // Every other event goes on as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace gravoc
