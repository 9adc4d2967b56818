// The settings window's controls, its creation, showing, and the enabling of its controls.

#include "parameters/FXsettingsWindow.h"

#include "algorithms/EffectLibrary.h"
#include "base/DebugLog.h"
#include "context/ErrorHandler.h"
#include "parameters/MessageRule.h"
#include "parameters/ParameterModel.h"
#include "presets/PresetFiles.h"
#include "widgets/ArcDial.h"
#include "widgets/ListPopup.h"
#include "widgets/Switch.h"
#include "widgets/WidgetAccessibility.h"
#include "widgets/WrapButton.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStandardItemModel>

#include <algorithm>
#include <limits>

namespace gravoc {

namespace {

// Side of each square dial. A dial's name label sits one pixel below it, at y + 41.
constexpr int DialSize = 40;
// Widest a name label under a dial may be. It is centred on the dial and cut short only where
// dialWithLabel is given a left or right bound.
constexpr int DialLabelWidth = 76;
// Height of every text label. It also spaces a switch's name above the switch and a list's caption
// above the list, one pixel apart.
constexpr int LabelHeight = 17;

// Order matters: FormCreate takes row 0 ("Not Assigned") as each list's unassigned entry. Control
// III and the remote list reuse only that first entry.
const QStringList ParameterChoices{QStringLiteral("Not Assigned"), QStringLiteral("Input Level"),
                                   QStringLiteral("Wave Clip"), QStringLiteral("Wave II Level"),
                                   QStringLiteral("Wave II Pitch")};

// Tooltip text handed to the Input Level dial through setHint.
const QString InputLevelHint = QStringLiteral(
    "Set level of input signal to the octave down effect. IT doens't affect dry. Adjust if you "
    "hear too much distortion on the sub. By deafult it's set to max.");

// The Wave II frame's inner edge and the room left between its dial and the pitch list.
constexpr int FrameMargin = 4;
// Left edge of the pitch list and its caption inside RoundRect1. Less FrameMargin, it is also the
// right bound of the Wave II Level name (72), so that name stops before the list.
constexpr int PitchListLeft = 76;

// A frame drawn as a rounded outline, 1.5 pixels wide, with no fill.
class RoundedFrame : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Replaces QFrame's own drawing entirely, so no frame style set on the widget shows.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.5-pixel pen so the whole stroke lies inside the widget and is not
        // clipped at its edges. Corners have an 8-pixel radius.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
};

// Sets the object name and absolute geometry, then returns the same pointer typed as W, so callers
// keep the derived type (ArcDial, QComboBox...) without a cast.
template <typename W> W* placed(W* widget, const char* name, int x, int y, int w, int h)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Text is always top-aligned, whatever horizontal alignment is passed. The height is fixed at
// LabelHeight.
QLabel* textLabel(QWidget* parent, const QString& text, int x, int y, int w,
                  Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setFont(designFont(QStringLiteral("Arial"), 10.5));
    label->setAlignment(alignment | Qt::AlignTop);
    label->setGeometry(x, y, w, LabelHeight);
    return label;
}

// A dial with its name centred under it, the name kept between left and right; it starts at its
// minimum stop. The name is also the dial's name for assistive technology.
ArcDial* dialWithLabel(QWidget* parent, const char* name, const QString& text, int x, int y,
                       int left = 0, int right = std::numeric_limits<int>::max())
{
    auto* dial = placed(new ArcDial(parent), name, x, y, DialSize, DialSize);
    dial->setAngle(ArcDial::MinimumStop);
    dial->setAccessibleName(text);
    // Example, dialDry at x = 15: centre 35, from max(0, -3) = 0, to min(INT_MAX, 73) = 73, width
    // 73. Example, Wave II Level at x = 19 in the frame: centre 39, from max(4, 1) = 4, to min(72,
    // 77) = 72, width 68.
    const int centre = x + DialSize / 2;
    const int from = std::max(left, centre - DialLabelWidth / 2);
    const int to = std::min(right, centre + DialLabelWidth / 2);
    // The buddy ties the label's mnemonic and accessibility to the dial.
    textLabel(parent, text, from, y + DialSize + 1, to - from, Qt::AlignHCenter)->setBuddy(dial);
    return dial;
}

// An on/off switch with its name above it; it starts off and disabled.
Switch* switchWithLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w)
{
    // Switches are always 27 pixels high; only the width varies per call.
    auto* s = placed(new Switch(parent), name, x, y, w, 27);
    s->setEnabled(false);
    s->setAccessibleName(text);
    // Name label 60 wide, LabelHeight + 1 above the switch. For swtBalance at y = 29, the label
    // sits at y = 11.
    textLabel(parent, text, x, y - LabelHeight - 1, 60)->setBuddy(s);
    return s;
}

QComboBox* assignList(QLabel* holder, const char* name, const QString& caption,
                      const QString& accessibleName, int y)
{
    // Coordinates are relative to the holder label. The list sits 18 pixels below its own caption
    // at x = 8.
    auto* list = placed(new QComboBox(holder), name, 8, y + LabelHeight + 1, 100, 22);
    // Its own name, not its current entry ("Not Assigned") nor the caption alone.
    list->setAccessibleName(accessibleName);
    installWidgetAccessibility();
    textLabel(holder, caption, 8, y, 110)->setBuddy(list);
    return list;
}

} // namespace

// Order of steps: createControls builds the widgets, and FormCreate fills the lists and captures
// their entries. Handlers are connected only afterwards, so FormCreate's setCurrentIndex(0) and
// createControls' setCurrentIndex(-1) run no handler and send nothing. m_known is then seeded with
// the parameters' current values.
TformFXsettings::TformFXsettings(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), m_context(context)
{
    setObjectName(QStringLiteral("formFXsettings"));
    setWindowTitle(QStringLiteral("Form1"));
    // Closing this window alone does not count toward the application quitting when its last
    // window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(323, 517);
    createControls();
    FormCreate();
    connectHandlers();
    setUpReadouts();
    m_known.setStartingValues(currentValues(m_context.parameters));
    // The pedal reports a pedal address, not an index. Every live parameter whose current address
    // matches is recorded as sent, and marks are refreshed even when none match.
    connect(&m_context.pedal(), &PedalProcedures::liveParameterSent, this,
            [this](std::uint16_t address, std::uint32_t value) {
                for (int n = 0; n < ParameterCount; ++n) {
                    if (isLiveParameter(n) && m_context.parameters.address(n) == address)
                        m_known.sent(n, value);
                }
                refreshMarks();
            });
}

void TformFXsettings::createControls()
{
    // Two columns (x 15 and 80) in rows at y 16, 80, 144 and 212.
    dialDry = dialWithLabel(this, "dialDry", QStringLiteral("Dry"), 15, 16);
    dialMinus1Oct = dialWithLabel(this, "dialMinus1Oct", QStringLiteral("-1 OCT"), 80, 16);
    dialSubMix = dialWithLabel(this, "dialSubMix", QStringLiteral("Sub Mix"), 15, 80);
    dialMinus2Oct = dialWithLabel(this, "dialMinus2Oct", QStringLiteral("-2 OCT"), 80, 80);
    dialLowPass = dialWithLabel(this, "dialLowPass", QStringLiteral("Low Pass"), 15, 144);
    dialHighPass = dialWithLabel(this, "dialHighPass", QStringLiteral("High Pass"), 80, 144);
    dialRange = dialWithLabel(this, "dialRange", QStringLiteral("Range"), 15, 212);
    dialAttack = dialWithLabel(this, "dialAttack", QStringLiteral("Attack"), 79, 212);
    // All eight start disabled. SetSettingsControlsEnabled and showUnlockedDials decide later
    // which may come on.
    for (ArcDial* d : {dialDry, dialMinus1Oct, dialSubMix, dialMinus2Oct, dialLowPass, dialHighPass,
                       dialRange, dialAttack})
        d->setEnabled(false);

    swtBalance = switchWithLabel(this, "swtBalance", QStringLiteral("Balance"), 144, 29, 49);
    swtWave = switchWithLabel(this, "swtWave", QStringLiteral("Wave"), 144, 93, 49);
    swtSplit = switchWithLabel(this, "swtSplit", QStringLiteral("Split"), 144, 146, 51);

    dialClipWave = dialWithLabel(this, "dialClipWave", QStringLiteral("Wave Clip"), 253, 16);
    dialInputLevel = dialWithLabel(this, "dialInputLevel", QStringLiteral("Input Level"), 253, 81);
    dialInputLevel->setHint(InputLevelHint);

    // The frame's children below are placed relative to its top-left corner at (135, 196).
    RoundRect1 = placed(new RoundedFrame(this), "RoundRect1", 135, 196, 161, 85);
    dialWave2Level = dialWithLabel(RoundRect1, "dialWave2Level", QStringLiteral("Wave II Level"),
                                   19, 8, FrameMargin, PitchListLeft - FrameMargin);
    cmbVariableWavePitch =
        placed(new QComboBox(RoundRect1), "cmbVariableWavePitch", PitchListLeft, 35, 65, 22);
    cmbVariableWavePitch->setAccessibleName(QStringLiteral("Wave II Pitch"));
    textLabel(RoundRect1, QStringLiteral("Wave II Pitch"), PitchListLeft, 15, 82)
        ->setBuddy(cmbVariableWavePitch);
    limitPopupRows(cmbVariableWavePitch, 12);
    // 25 rows. Row index is semitones + 12: "-12" is row 0, "0" row 12, "+3" row 15. Positive
    // steps get an explicit plus sign.
    for (int semitones = -12; semitones <= 12; ++semitones)
        cmbVariableWavePitch->addItem(semitones > 0 ? QStringLiteral("+%1").arg(semitones)
                                                    : QString::number(semitones));
    // No row is selected until a value is shown.
    cmbVariableWavePitch->setCurrentIndex(-1);

    // The label doubles as the container of the four assignment lists. Its caption is drawn
    // top-left, and the lists sit 44 pixels apart below it.
    lblAssignControls = placed(new QLabel(QStringLiteral("Assign Controls"), this),
                               "lblAssignControls", 187, 301, 130, 200);
    lblAssignControls->setFont(designFont(QStringLiteral("Arial"), 10.5));
    lblAssignControls->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cmbAssignCtrlUNO = assignList(lblAssignControls, "cmbAssignCtrlUNO", "Control I",
                                  QStringLiteral("Control I assignment"), 20);
    cmbAssignCtrlDUE = assignList(lblAssignControls, "cmbAssignCtrlDUE", "Control II",
                                  QStringLiteral("Control II assignment"), 64);
    cmbAssignCtrlTRE = assignList(lblAssignControls, "cmbAssignCtrlTRE", "Control III",
                                  QStringLiteral("Control III assignment"), 108);
    cmbAssignRemote = assignList(lblAssignControls, "cmbAssignRemote", "Remote Footswitch",
                                 QStringLiteral("Remote footswitch assignment"), 152);

    // Each group is a QLabel parent. Radio buttons are auto-exclusive only among siblings, so the
    // short and long press pairs choose independently.
    const auto pressGroup = [this](const char* name, const QString& text, int y) {
        auto* label = placed(new QLabel(text, this), name, 8, y, 172, 60);
        label->setFont(designFont(QStringLiteral("Arial"), 10.5));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    };
    const auto radio = [](QLabel* group, const char* name, const QString& text, int y) {
        return placed(new QRadioButton(text, group), name, 8, y, 150, 19);
    };
    Label4 = pressGroup("Label4", QStringLiteral("Footswitch Short Press:"), 327);
    chkBypassShortPress = radio(Label4, "chkBypassShortPress", QStringLiteral("Bypass"), 20);
    chkChangePresetShortPress =
        radio(Label4, "chkChangePresetShortPress", QStringLiteral("Change Preset"), 39);
    // Defaults before any record is shown: short press bypasses, long press changes preset.
    chkBypassShortPress->setChecked(true);
    Label5 = pressGroup("Label5", QStringLiteral("Footswitch Long Press:"), 396);
    chkBypassLongPress = radio(Label5, "chkBypassLongPress", QStringLiteral("Bypass"), 20);
    chkChangePresetLongPress =
        radio(Label5, "chkChangePresetLongPress", QStringLiteral("Change Preset"), 39);
    chkChangePresetLongPress->setChecked(true);

    // Below the footswitch groups, where the design leaves the window empty.
    lblCompare = textLabel(this, QString(), 8, 460, 172);
    // textLabel sets no object name, so it is set here.
    lblCompare->setObjectName(QStringLiteral("lblCompare"));
    btnCompare = placed(new QPushButton(this), "btnCompare", 8, 480, 172, 27);
    // Checkable so showCompare can make its checked state mirror whether a compare is on.
    btnCompare->setCheckable(true);
    btnCompare->setAccessibleName(QStringLiteral("Compare"));
    lblCompare->setBuddy(btnCompare);
    // Gives the label, button text and tooltips their initial "off" wording.
    showCompare(false, {});
}

void TformFXsettings::showCompare(bool comparing, const QString& differences)
{
    lblCompare->setText(comparing ? QStringLiteral("Compare on: reference playing")
                                  : QStringLiteral("Compare off: your edits playing"));
    // The state stands out while the reference plays instead of the edits.
    QFont font = lblCompare->font();
    font.setBold(comparing);
    lblCompare->setFont(font);
    // Only the compare-on tip lists the differences; the off tip ignores that argument.
    const QString tip =
        comparing ? QStringLiteral("The pedal plays the reference (the last Request, store or "
                                   "loaded preset); the window shows it. From your edits:\n") +
                        differences
                  : QStringLiteral("The pedal plays your edits. Compare switches it to the "
                                   "reference (the last Request, store or loaded preset) and "
                                   "back, sending only what differs.");
    lblCompare->setToolTip(tip);
    btnCompare->setToolTip(tip);
    // What a click does next.
    btnCompare->setText(comparing ? QStringLiteral("Play Your Edits (Ctrl+B)")
                                  : QStringLiteral("Play Reference (Ctrl+B)"));
    btnCompare->setChecked(comparing);
    // Keeps the button's accessible description equal to the label's current state text.
    btnCompare->setAccessibleDescription(lblCompare->text());
}

void TformFXsettings::FormCreate()
{
    // The fifteen parameter objects are the context's ParameterSet, created with the other
    // owning objects just before the windows.
    const std::array<QComboBox*, 3> controlLists{cmbAssignCtrlUNO, cmbAssignCtrlDUE,
                                                 cmbAssignCtrlTRE};
    for (int k = 0; k < 2; ++k)
        controlLists[k]->addItems(ParameterChoices);
    cmbAssignCtrlTRE->addItem(ParameterChoices.first());
    cmbAssignRemote->addItems(
        {ParameterChoices.first(), QStringLiteral("Bypass"), QStringLiteral("Preset")});

    // Relies on QComboBox's default model being a QStandardItemModel, which holds as long as no
    // other model is set on these lists.
    const auto entry = [](QComboBox* list, int row) {
        return static_cast<QStandardItemModel*>(list->model())->item(row);
    };
    // Choices are later recognised by item identity, so these pointers stay valid only while the
    // lists' items are not removed or replaced.
    for (int k = 0; k < 3; ++k)
        notAssignedItems[k] = entry(controlLists[k], 0);
    notAssignedItems[3] = entry(cmbAssignRemote, 0);
    remoteBypassItem = entry(cmbAssignRemote, 1);
    remotePresetItem = entry(cmbAssignRemote, 2);
    // Row 0 is "Not Assigned" in all four lists.
    for (QComboBox* list : {cmbAssignCtrlUNO, cmbAssignCtrlDUE, cmbAssignCtrlTRE, cmbAssignRemote})
        list->setCurrentIndex(0);
}

void TformFXsettings::connectHandlers()
{
    Prompts& prompts = m_context.prompts;
    // A dial's angleChanged runs its handler through connectGuarded with the context's prompts.
    // turnEnded reports what the turn sent. Only these seven dials are wired; Low Pass, High Pass,
    // Range and Attack get no handler here.
    const auto onTurn = [this, &prompts](ArcDial* dial, void (TformFXsettings::*handler)()) {
        connectGuarded(dial, &ArcDial::angleChanged, this, prompts,
                       [this, handler] { (this->*handler)(); });
        connect(dial, &ArcDial::turnEnded, this, [this, dial] { tellTurnEnded(dial); });
    };
    onTurn(dialInputLevel, &TformFXsettings::OnChange_dialInputLevel);
    onTurn(dialClipWave, &TformFXsettings::dialClipWaveChange);
    onTurn(dialWave2Level, &TformFXsettings::dialWave2LevelChange);
    onTurn(dialDry, &TformFXsettings::dialDryChange);
    onTurn(dialMinus1Oct, &TformFXsettings::dialMinus1OctChange);
    onTurn(dialMinus2Oct, &TformFXsettings::dialMinus2OctChange);
    onTurn(dialSubMix, &TformFXsettings::dialSubMixChange);

    // The same guarded wiring for the pitch and assignment lists, fired on each change of current
    // row.
    const auto onChoice = [this, &prompts](QComboBox* list, void (TformFXsettings::*handler)()) {
        connectGuarded(list, &QComboBox::currentIndexChanged, this, prompts,
                       [this, handler] { (this->*handler)(); });
    };
    onChoice(cmbVariableWavePitch, &TformFXsettings::VariWavePitchOnChange);
    onChoice(cmbAssignCtrlUNO, &TformFXsettings::ControlUNOassignOnChange);
    onChoice(cmbAssignCtrlDUE, &TformFXsettings::ControlDUEassignOnChange);
    onChoice(cmbAssignCtrlTRE, &TformFXsettings::ControlTREassignOnChange);
    onChoice(cmbAssignRemote, &TformFXsettings::RemoteAssignOnChange);
}

void TformFXsettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example un-minimising. Only shows
    // made by the program reload the effect. formShowFailed is true when FormShow ended in a
    // guarded error.
    if (!event->spontaneous())
        formShowFailed = !runGuarded(m_context.prompts, [this] { FormShow(); });
}

// Order of steps: the resource lines must be loaded before addresses are taken from them.
// Assignments are then matched against the new addresses, and only then are hints applied.
void TformFXsettings::FormShow()
{
    EffectLibrary& effects = m_context.effects;
    const QString name = EffectLibrary::ResourceNameForEffect(effects.selectedEffectName);
    m_context.log.PrintToConsole(QStringLiteral("resource name: ") + name);
    // A missing resource ends here with its error; the addresses stay those of the last effect.
    effects.LoadResourceLines(name);
    // Logs the resource's first line, or an empty string when it has no lines.
    m_context.log.PrintToConsole(effects.resourceLines.value(0));
    m_context.parameters.RefreshParameterAddresses(effects.resourceLines, m_context.log);
    showAssignmentsAgainstNewAddresses();
    applyEffectHints();
}

void TformFXsettings::SetSettingsControlsEnabled(bool enabled)
{
    // Stored first because showUnlockedDials, at the end, reads it.
    m_controlsEnabled = enabled;
    // Guarded: disabling a dial closes the tip beside it (a window of its own among the
    // children), which goes at once.
    QList<QPointer<QWidget>> controls;
    // findChildren searches recursively, so the lists and radio buttons inside label holders are
    // included. Child windows such as a dial's tip are left out.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (!control->isWindow())
            controls.append(control);
    }
    // A QPointer turns null once its widget is deleted by an earlier setEnabled in this loop, and
    // that widget is skipped.
    for (const QPointer<QWidget>& control : controls) {
        if (control)
            control->setEnabled(enabled);
    }
    // The blanket enable above is undone for these: the four unlockable dials are settled by
    // showUnlockedDials, and the rest stay disabled.
    for (QWidget* locked : std::initializer_list<QWidget*>{
             dialDry, dialMinus1Oct, dialSubMix, dialMinus2Oct, dialLowPass, dialHighPass,
             dialRange, dialAttack, swtBalance, swtWave, swtSplit})
        locked->setEnabled(false);
    showUnlockedDials();
}

void TformFXsettings::OnClickEnableAllParameters(QAction* menuItem)
{
    // Each call flips the state. With no menu item, only the dials and hints follow.
    allParametersEnabled = !allParametersEnabled;
    if (menuItem)
        menuItem->setChecked(allParametersEnabled);
    showUnlockedDials();
    applyEffectHints(); // the four say whether they are locked
}

bool TformFXsettings::isLocked(const ArcDial* dial) const
{
    // A null dial counts as unlocked. When all parameters are enabled, nothing is locked.
    if (allParametersEnabled || !dial)
        return false;
    return dial == dialDry || dial == dialSubMix || dial == dialMinus1Oct || dial == dialMinus2Oct;
}

void TformFXsettings::showUnlockedDials()
{
    // The tick of the menu item decides whether the four can be turned whenever the others can:
    // a reconnect or another effect keeps them as the tick says.
    for (ArcDial* dial : {dialDry, dialSubMix, dialMinus1Oct, dialMinus2Oct}) {
        // Enabled only when both unlocked and the window's controls are on. Typed-value entry
        // follows the lock alone, not m_controlsEnabled.
        dial->setEnabled(allParametersEnabled && m_controlsEnabled);
        dial->setValueEntry(!isLocked(dial));
    }
}

} // namespace gravoc
