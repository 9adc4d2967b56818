// The settings window's dials as a player reads them: each shows its value in the player's units
// (inside the dial at all times, and beside it while it is turned), says what it does, and an
// editable one that is not locked takes a typed value.

#include "algorithms/EffectHints.h"
#include "algorithms/EffectLibrary.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/ParameterModel.h"
#include "parameters/PlayerValues.h"
#include "presets/EditHistory.h"
#include "presets/PresetFiles.h"
#include "widgets/ArcDial.h"
#include "widgets/Switch.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QToolTip>

namespace gravoc {

namespace {

// A small entry laid over a dial: Return offers its text, Escape or a click elsewhere closes it
// with nothing changed.
class ValueEntry : public QLineEdit {
public:
    // Parented to the dial's parent, so the dial's geometry gives its place directly. It is 8
    // wider than the dial and at least 48 wide, 22 high and centred on the dial: a 40-wide dial
    // gets 48, a 60-wide one 68.
    ValueEntry(ArcDial* dial, std::function<bool(const QString&, QString*)> accept)
        : QLineEdit(dial->parentWidget()), m_dial(dial), m_accept(std::move(accept))
    {
        setObjectName(QStringLiteral("valueEntry"));
        setAccessibleName(dial->accessibleName());
        setAlignment(Qt::AlignCenter);
        // Starts with the dial's readout selected, so typing replaces it.
        setText(dial->readout());
        selectAll();
        const QRect area = dial->geometry();
        const int w = qMax(area.width() + 8, 48);
        setGeometry(area.center().x() - w / 2, area.center().y() - 11, w, 22);
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
    }

protected:
    // Escape closes without giving focus back. Return closes only when m_accept takes the text,
    // and then focus returns to the dial.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close(false);
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            QString why;
            if (m_accept(text(), &why)) {
                close(true);
            } else {
                // The entry stays open with the text selected, to be typed again.
                QToolTip::showText(mapToGlobal(QPoint(0, height())), why, this);
                selectAll();
            }
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    // m_closing keeps the focus loss caused by hide() in close from closing the entry a second
    // time. Losing focus to a popup leaves the entry open.
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        if (!m_closing && event->reason() != Qt::PopupFocusReason)
            close(false);
    }

private:
    // deleteLater lets the key or focus handler that called close finish before the entry goes.
    // m_dial is a QPointer, so a dial destroyed meanwhile is not focused.
    void close(bool giveFocusBack)
    {
        m_closing = true;
        hide();
        if (giveFocusBack && m_dial)
            m_dial->setFocus(Qt::OtherFocusReason);
        deleteLater();
    }

    QPointer<ArcDial> m_dial;
    std::function<bool(const QString&, QString*)> m_accept;
    bool m_closing = false;
};

} // namespace

// Returns -1 for a null dial or an accessible name that names no parameter; every caller skips
// negative indices.
int TformFXsettings::dialParameter(const ArcDial* dial) const
{
    return dial ? parameterIndexByName(dial->accessibleName()).value_or(-1) : -1;
}

void TformFXsettings::setUpReadouts()
{
    for (ArcDial* dial : findChildren<ArcDial*>()) {
        const int index = dialParameter(dial);
        if (index < 0)
            continue;
        // Steps-form dials only display; every other dial takes typed values unless it is locked
        // at this moment.
        if (ParameterSet::info(index).form == ValueForm::Steps) {
            // Low Pass, High Pass, Attack and Range come from the pedal and are set there.
            dial->setDisplayOnly(true);
        } else {
            dial->setValueEntry(!isLocked(dial));
            connect(dial, &ArcDial::valueEntryRequested, this,
                    [this, dial] { openValueEntry(dial); });
        }
    }
    refreshReadouts();
    applyEffectHints();
}

void TformFXsettings::applyEffectHints()
{
    // Hints are looked up by the selected effect's name and keyed by each control's accessible
    // name.
    const QHash<QString, QString> hints = parameterHints(m_context.effects.selectedEffectName);
    const QString shown = QStringLiteral("It shows the value the pedal reports and is set on the "
                                         "pedal, not here.");
    for (ArcDial* dial : findChildren<ArcDial*>()) {
        const QString what = hints.value(dial->accessibleName());
        // Input Level keeps the hint it was designed with.
        if (dial == dialInputLevel && !dial->hint().isEmpty())
            continue;
        QString text = what;
        // Joins with a single space, and with none when there is no effect hint yet.
        const auto add = [&text](const QString& more) {
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + more;
        };
        if (dial->isDisplayOnly())
            add(shown);
        else if (isLocked(dial))
            add(QStringLiteral("Locked: tick Settings > \"Enable All Parameters\" to turn it or "
                               "type a value."));
        else
            add(QStringLiteral("Drag up or down, or use the wheel or the arrow keys, to turn "
                               "it; double-click or press Enter to type a value."));
        dial->setHint(text);
    }
    for (Switch* s : findChildren<Switch*>()) {
        const QString what = hints.value(s->accessibleName());
        // Switches are always set on the pedal, so every tooltip ends with that sentence. The name
        // and text are escaped before going into the rich-text markup.
        s->setToolTip(
            QStringLiteral("<qt><b>%1</b><br>%2</qt>")
                .arg(s->accessibleName().toHtmlEscaped(),
                     (what.isEmpty() ? shown : what + QLatin1Char(' ') + shown).toHtmlEscaped()));
    }
    const QString pitch = hints.value(cmbVariableWavePitch->accessibleName());
    // Falls back to a general description when the effect gives the pitch list no hint.
    cmbVariableWavePitch->setToolTip(
        pitch.isEmpty() ? QStringLiteral("Pitch of the second wave voice, in semitones.") : pitch);
}

// Readouts are rewritten in player units from the current parameter values, then the off-pedal
// marks are brought up to date.
void TformFXsettings::refreshReadouts()
{
    for (ArcDial* dial : findChildren<ArcDial*>()) {
        const int index = dialParameter(dial);
        if (index >= 0)
            dial->setReadout(playerValueText(index, m_context.parameters.value(index)));
    }
    refreshMarks();
}

QString TformFXsettings::dialMark(const ArcDial* dial) const
{
    const int index = dialParameter(dial);
    // An empty mark means the value is the pedal's; refreshMarks then clears the dial's off-pedal
    // mark.
    return index < 0 ? QString() : m_known.mark(index, m_context.parameters.value(index));
}

void TformFXsettings::refreshMarks()
{
    for (ArcDial* dial : findChildren<ArcDial*>()) {
        const QString mark = dialMark(dial);
        if (mark.isEmpty())
            dial->clearOffPedal();
        else
            dial->setOffPedal(mark);
    }
}

void TformFXsettings::markNotTaken(const NotTakenMarks& marks)
{
    for (ArcDial* dial : findChildren<ArcDial*>())
        dial->setNotTaken(marks.value(dialParameter(dial)));
}

bool TformFXsettings::enterDialValue(ArcDial* dial, const QString& text, QString* why)
{
    const int index = dialParameter(dial);
    // These early refusals leave why as it was; only deviceValueOfText explains a rejected text.
    if (index < 0 || !dial->isEnabled() || dial->isDisplayOnly() || isLocked(dial))
        return false;
    const std::optional<std::uint32_t> value = deviceValueOfText(index, text, why);
    if (!value)
        return false;
    {
        // The dial shows the value; its handler keeps the typed value instead of reading the
        // angle back, which only approximates it.
        const QScopedValueRollback<bool> showing(m_showingRecord, true);
        // While m_showingRecord is set, dialTurned returns at once, so this move neither sends nor
        // replaces the typed value with the angle's approximation.
        dial->setAngle(ValueToDialAngle(*value, 1024, false));
    }
    // The value snapshot is taken before the parameter changes, so the history can undo to it.
    const PresetValues before = currentValues(m_context.parameters);
    dial->clearNotTaken();
    m_context.parameters.setValue(index, *value);
    sendLive(m_context.parameters.address(index), *value);
    // A turn still under way is dropped, so its end does not later announce an older value over
    // the typed one.
    m_turnsUnderWay.remove(dial);
    refreshReadouts();
    noteChange(index, before);
    emit valueSent(m_lastLive, sentText(index));
    return true;
}

void TformFXsettings::noteChange(int index, const PresetValues& before)
{
    // Without a history or a parameter index nothing is recorded.
    if (!m_history || index < 0)
        return;
    m_history->changed(index, QString(ParameterSet::info(index).windowName), before,
                       currentValues(m_context.parameters));
}

void TformFXsettings::openValueEntry(ArcDial* dial)
{
    if (!dial->isEnabled() || isLocked(dial))
        return;
    // The entry deletes itself when it closes, so nothing here keeps the pointer.
    new ValueEntry(dial, [this, dial](const QString& text, QString* why) {
        return enterDialValue(dial, text, why);
    });
}

} // namespace gravoc
