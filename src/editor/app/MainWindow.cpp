#include "app/MainWindow.h"
#include "base/Prompts.h"
#include "firmware/FirmwareUpgradeWindow.h"

#include "algorithms/EffectLibrary.h"
#include "app/BusyCommands.h"
#include "app/ErrorHandler.h"
#include "app/PrintConsole.h"
#include "device/PedalWatch.h"
#include "parameters/FXsettingsWindow.h"
#include "procedures/PedalProcedures.h"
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

template <typename W> W* named(W* widget, const char* name, int x, int y, int w, int h)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QAction* addItem(QMenu* menu, const char* name, const QString& text, bool enabled = true,
                 bool visible = true)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    action->setVisible(visible);
    return action;
}

QMenu* addMenu(QMenuBar* bar, const char* name, const QString& title)
{
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

TformMain::TformMain(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_context(context)
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(QStringLiteral("Gravoc Editor"));
    setFixedSize(ClientWidth, ClientHeight);
    move(37, 31);

    createControls();
    createMenus();
    // These labels show what a device reports (its description, its answers): never as markup.
    for (QLabel* label : {lblDeviceName, lblStatus, lblFirmwareVersion})
        label->setTextFormat(Qt::PlainText);
    connectHandlers();
    qApp->installEventFilter(this);
    watchPedal();

    FormCreate();
    addMenusAndKeys();
    addConnectionMark();
    watchBusyState();
}

void TformMain::setSettingsWindow(TformFXsettings* settings)
{
    m_formFXsettings = settings;
    if (settings)
        settings->setHistory(editHistory);
}

TformMain::~TformMain() = default;

void TformMain::createControls()
{
    const QFont arial11 = designFont(QStringLiteral("Arial"), 11);

    lblDeviceName =
        named(new QLabel(QStringLiteral("No device found"), this), "lblDeviceName", 9, 39, 174, 17);
    btnUpload =
        named(new WrapButton(QStringLiteral("Upload Selected"), this), "btnUpload", 9, 72, 80, 33);
    btnRequest =
        named(new QPushButton(QStringLiteral("Request"), this), "btnRequest", 97, 72, 86, 33);
    lblStatus =
        named(new QLabel(QLatin1String(StatusDesignText), this), "lblStatus", 9, 113, 174, 17);
    btnSaveParameters = named(new WrapButton(QStringLiteral("Save Parameters"), this),
                              "btnSaveParameters", 8, 138, 81, 33);
    btnAssign =
        named(new QPushButton(QStringLiteral("Assign"), this), "btnAssign", 97, 138, 86, 33);
    btnSetFootswitchMode = named(new WrapButton(QStringLiteral("Set Footswitch Mode"), this),
                                 "btnSetFootswitchMode", 9, 179, 80, 31);
    lblFirmwareVersion = named(new QLabel(QLatin1String(FirmwareVersionDesignText), this),
                               "lblFirmwareVersion", 9, 218, 174, 20);
    // The looks give this label a style of its own.
    lblFirmwareVersion->setProperty("styleLookup", QStringLiteral("lblFirmwareVersionStyle1"));

    for (QWidget* w : {static_cast<QWidget*>(lblDeviceName), static_cast<QWidget*>(lblStatus),
                       static_cast<QWidget*>(lblFirmwareVersion), static_cast<QWidget*>(btnUpload),
                       static_cast<QWidget*>(btnRequest), static_cast<QWidget*>(btnSaveParameters),
                       static_cast<QWidget*>(btnAssign)})
        w->setFont(arial11);
    btnSetFootswitchMode->setFont(designFont(QStringLiteral("Tahoma"), 10.5));

    lstEffects = named(new QListWidget(this), "lstEffects", 191, 32, 154, 206);
    lstEffects->setAccessibleName(QStringLiteral("Effects"));
    lstEffects->setAttribute(Qt::WA_MacShowFocusRect, false);
    lstEffects->setStyleSheet(QStringLiteral("QListWidget { outline: 0; }"));

    btnOpenEffect =
        named(new QPushButton(QStringLiteral("Open FX"), this), "btnOpenEffect", 157, 32, 26, 31);
    btnOpenEffect->setVisible(false);

    btnGetFXInfo =
        named(new QPushButton(QStringLiteral("?"), this), "btnGetFXInfo", 161, 179, 22, 22);
    btnGetFXInfo->setCursor(Qt::WhatsThisCursor);
    btnGetFXInfo->setToolTip(QStringLiteral("About the selected effect"));
    btnGetFXInfo->setEnabled(false);

    chkFirmwareUpgradeMode = named(new QCheckBox(QStringLiteral("Firmware Upgrade Mode"), this),
                                   "chkFirmwareUpgradeMode", 9, 423, 174, 19);
    chkFirmwareUpgradeMode->setVisible(false);

    lblShowNewVersion = named(new QLabel(this), "lblShowNewVersion", 8, 450, 145, 22);

    UploadCheckTimer = new QTimer(this);
    UploadCheckTimer->setObjectName(QStringLiteral("UploadCheckTimer"));
    UploadCheckTimer->setInterval(5000);

    TimerCheckWebVersion = new QTimer(this);
    TimerCheckWebVersion->setObjectName(QStringLiteral("TimerCheckWebVersion"));
    TimerCheckWebVersion->setInterval(1000);
}

void TformMain::createMenus()
{
    MenuBar1 = named(new QMenuBar(this), "MenuBar1", 0, 0, ClientWidth, 24);
    MenuBar1->setNativeMenuBar(false);

    menuFile = addMenu(MenuBar1, "menuFile", QStringLiteral("File"));
    menuLoadPreset = addItem(menuFile, "menuLoadPreset", QStringLiteral("Load Preset"), false);
    menuSavePreset = addItem(menuFile, "menuSavePreset", QStringLiteral("Save Preset"), false);
    menuLoadIR = addItem(menuFile, "menuLoadIR", QStringLiteral("Load IR"), false, false);

    menuConnection = addMenu(MenuBar1, "menuConnection", QStringLiteral("Connection"));
    menuScan = addItem(menuConnection, "menuScan", QStringLiteral("Scan"));
    menuConnect = addItem(menuConnection, "menuConnect", QStringLiteral("Connect"));
    menuDisconnect = addItem(menuConnection, "menuDisconnect", QStringLiteral("Disconnect"), false);

    menuSettings = addMenu(MenuBar1, "menuSettings", QStringLiteral("Settings"));
    menuLiveEnable =
        addItem(menuSettings, "menuLiveEnable", QStringLiteral("Alive Parameters!"), true, false);
    menuLiveEnable->setCheckable(true);
    menuLook = menuSettings->addMenu(QStringLiteral("Look"));
    menuLook->setObjectName(QStringLiteral("menuLook"));
    menuMIDI = menuSettings->addMenu(QStringLiteral("MIDI"));
    menuMIDI->setObjectName(QStringLiteral("menuMIDI"));
    menuMIDIchannel = menuMIDI->addMenu(QStringLiteral("Channel"));
    menuMIDIchannel->setObjectName(QStringLiteral("menuMIDIchannel"));
    menuEnableAllParameters =
        addItem(menuSettings, "menuEnableAllParameters", QStringLiteral("Enable All Parameters"));
    menuEnableAllParameters->setCheckable(true);
    menuNoteCut = addItem(menuSettings, "menuNoteCut", QStringLiteral("Note Cut..."), false);

    menuFirmwareUpgrade =
        addMenu(MenuBar1, "menuFirmwareUpgrade", QStringLiteral("Firmware Upgrade"));
    menuFirmwareUpgradeMode =
        addItem(menuFirmwareUpgrade, "menuFirmwareUpgradeMode", QStringLiteral("Upgrade Mode"));
    menuFirmwareUpgradeMode->setCheckable(true);
    menuStartFirmwareUpgrade = addItem(menuFirmwareUpgrade, "menuStartFirmwareUpgrade",
                                       QStringLiteral("Start Firmware Upgrade"), false);

    menuInfo = addMenu(MenuBar1, "menuInfo", QStringLiteral("Info"));
    menuQuickStart =
        addItem(menuInfo, "menuQuickStart", QStringLiteral("Quick Start"), true, false);
    menuSupport = addItem(menuInfo, "menuSupport", QStringLiteral("Support"));
    menuAppVersion = addItem(menuInfo, "menuAppVersion", QStringLiteral("Editor Version: "), false);
    menuNewAppVersion =
        addItem(menuInfo, "menuNewAppVersion", QStringLiteral("New version available:"), false);
    menuSerialNumber =
        addItem(menuInfo, "menuSerialNumber", QStringLiteral("Serial Number: "), false);
}

void TformMain::connectHandlers()
{
    Prompts& prompts = m_context.prompts;
    const auto on = [this, &prompts](QAction* action, void (TformMain::*handler)()) {
        connectGuarded(action, &QAction::triggered, this, prompts,
                       [this, handler] { (this->*handler)(); });
    };
    on(menuScan, &TformMain::menuScanClick);
    on(menuConnect, &TformMain::ConnectOnClick);
    on(menuDisconnect, &TformMain::menuDisconnectClick);
    on(menuFirmwareUpgradeMode, &TformMain::menuFirmwareUpgradeModeClick);
    on(menuStartFirmwareUpgrade, &TformMain::menuStartFirmwareUpgradeClick);
    connectGuarded(chkFirmwareUpgradeMode, &QCheckBox::toggled, this, prompts,
                   [this] { chkFirmwareUpgradeModeChange(); });
    connectGuarded(btnRequest, &QPushButton::clicked, this, prompts, [this] { btnRequestClick(); });
    connectGuarded(btnSaveParameters, &QPushButton::clicked, this, prompts,
                   [this] { btnSaveParametersClick(); });
    connectGuarded(btnAssign, &QPushButton::clicked, this, prompts, [this] { btnAssignClick(); });
    connectGuarded(btnSetFootswitchMode, &QPushButton::clicked, this, prompts,
                   [this] { btnSetFootswitchModeClick(); });
    connectGuarded(menuEnableAllParameters, &QAction::triggered, this, prompts, [this] {
        if (m_formFXsettings)
            m_formFXsettings->OnClickEnableAllParameters(menuEnableAllParameters);
    });
    connectGuarded(btnUpload, &QPushButton::clicked, this, prompts, [this] { btnUploadClick(); });
    connectGuarded(UploadCheckTimer, &QTimer::timeout, this, prompts,
                   [this] { UploadCheckTimerTimer(); });
    connectGuarded(btnOpenEffect, &QPushButton::clicked, this, prompts,
                   [this] { btnOpenEffectClick(); });
    on(menuNoteCut, &TformMain::menuNoteCutClick);
    on(menuLoadIR, &TformMain::menuLoadIRClick);
    connectGuarded(btnGetFXInfo, &QPushButton::clicked, this, prompts,
                   [this] { btnGetFXInfoClick(); });
    on(menuSavePreset, &TformMain::menuSavePresetClick);
    on(menuLoadPreset, &TformMain::menuLoadPresetClick);
    on(menuSupport, &TformMain::menuSupportClick);
    connectGuarded(menuInfo, &QMenu::aboutToShow, this, prompts, [this] { menuInfoClick(); });
    connectGuarded(TimerCheckWebVersion, &QTimer::timeout, this, prompts,
                   [this] { checkmostrecentversiononwebsite(); });
    connect(lstEffects, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        runGuarded(m_context.prompts, [this, item] { effetto_cliccato(item); });
    });
}

void TformMain::FormCreate()
{
    // Nothing here may log: the debug console does not exist yet. Driver failures during the
    // listing show as message boxes. An error (a missing effect list) is shown by the general
    // error handler and ends only its own step: the steps after it run all the same.
    runGuarded(m_context.prompts, [this] {
        DetectDevicesAtStart();
        m_context.pedal().SetUartDefaults();
        disableDeviceButtons();
    });
    // From here on a pedal plugged in or pulled out is noticed without a Scan.
    pedalWatch->start();
    runGuarded(m_context.prompts, [this] {
        lstEffects->clear();
        m_context.effects.LoadResourceLines(QLatin1String(EffectLibrary::EffectListResource));
        FillEffectList();
    });
    runGuarded(m_context.prompts, [this] { PrepareVersionCheck(); });
    runGuarded(m_context.prompts, [this] {
        CreateMakerFolder(QStringLiteral("KORVA"));
        CreateProductFolder(QStringLiteral("KORVA"), QStringLiteral("Gravoc MK3"));
    });
    runGuarded(m_context.prompts, [this] { CreateLookMenuItems(); });
    runGuarded(m_context.prompts, [this] { ApplySavedLook(); });
    runGuarded(m_context.prompts, [this] { BuildMidiChannelMenu(); });
}

void TformMain::watchBusyState()
{
    m_busyCommands = new BusyCommands(this, lblStatus);
    // "Start Firmware Upgrade" only shows the firmware window, which starts nothing by itself: it
    // stays usable during a wait, so that a window closed while the upgrade runs can be brought
    // back with its progress.
    for (QAction* a : {menuScan, menuConnect, menuDisconnect, menuFirmwareUpgradeMode,
                       menuMIDI->menuAction(), menuLoadPreset})
        m_busyCommands->addCommand(a);
    for (QAction* channel : menuMIDIchannel->actions())
        m_busyCommands->addCommand(channel);
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnUpload, btnRequest, btnOpenEffect, btnSaveParameters,
                                         btnAssign, btnSetFootswitchMode})
        m_busyCommands->addCommand(w);
    connect(&m_context.pedal(), &PedalProcedures::busyChanged, m_busyCommands,
            &BusyCommands::setBusy);
}

void TformMain::watchPedal()
{
    pedalWatch = m_context.pedal().createWatch(this);
    connect(&m_context.pedal(), &PedalProcedures::pedalDisconnected, this,
            [this](const QString& reason, bool alreadyTold) {
                runGuarded(m_context.prompts, [&] { pedalDisconnected(reason, alreadyTold); });
            });
    connect(pedalWatch, &PedalWatch::devicesChanged, this,
            [this](const QList<FtDeviceEntry>& devices) {
                runGuarded(m_context.prompts, [&] { attachedDevicesChanged(devices); });
            });
}

void TformMain::placeBelowOnce(QWidget* window)
{
    if (window->property("placed").toBool())
        return;
    placeWindowOnScreen(window, QPoint(frameGeometry().left(), frameGeometry().bottom() + 8), this);
    window->setProperty("placed", true);
}

void TformMain::disableDeviceButtons()
{
    for (QPushButton* b : {static_cast<QPushButton*>(btnUpload), btnRequest, btnOpenEffect,
                           btnAssign, static_cast<QPushButton*>(btnSaveParameters),
                           static_cast<QPushButton*>(btnSetFootswitchMode)})
        b->setEnabled(false);
}

void TformMain::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_P && shift.testFlag(Qt::ControlModifier) &&
        shift.testFlag(Qt::ShiftModifier)) {
        if (m_formPrint) {
            m_formPrint->show();
            m_formPrint->raise();
        }
        key = 0;
    }
}

void TformMain::closeEvent(QCloseEvent* event)
{
    // Stopping an upgrade half-way leaves the pedal in its bootloader: the player decides.
    if (m_formFirmwareUpgrade && m_formFirmwareUpgrade->upgrade().isRunning() &&
        !m_context.prompts.askYesNo(QLatin1String(QuitDuringUpgradeQuestion))) {
        event->ignore();
        return;
    }
    // A wait for the pedal under way ends at once, so the editor can close.
    m_context.pedal().cancelWaits();
    QWidget::closeEvent(event);
}

bool TformMain::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses anywhere in this window reach FormKeyDown before the focused control.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            int key = keyEvent->key();
            FormKeyDown(key, keyEvent->modifiers());
            if (key == 0) {
                keyEvent->accept();
                return true;
            }
            // The effect list moves by exactly one entry per arrow key: its own navigation
            // does not get the key as well.
            if (widget == lstEffects && (key == Qt::Key_Up || key == Qt::Key_Down)) {
                runGuarded(m_context.prompts, [this, key] { move_up_or_down(key); });
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace gravoc
