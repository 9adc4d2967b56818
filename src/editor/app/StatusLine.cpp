// The status line says what each command did, and the mark beside the device label shows the
// connection's state.

#include "app/MainWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "procedures/PedalProcedures.h"
#include "procedures/ProcedureOutcome.h"
#include "widgets/ConnectionMark.h"

#include <QLabel>

namespace gravoc {

void TformMain::addConnectionMark()
{
    // At the right end of the device label's row; the label keeps its place and size, and its
    // text stops short of the mark.
    connectionMark = new ConnectionMark(this);
    const QRect label = lblDeviceName->geometry();
    connectionMark->setGeometry(label.right() - 12, label.top() + (label.height() - 12) / 2, 12,
                                12);
    lblDeviceName->setContentsMargins(0, 0, 14, 0);
    connectionMark->raise();
    showConnectionState();
}

void TformMain::showStatus(const QString& text)
{
    lblStatus->setText(QLatin1String(StatusDesignText) + text);
}

void TformMain::showOutcome(const ProcedureOutcome& outcome, const QString& sent)
{
    // These messages get no answer from the pedal: "sent" is all the editor can know. A failure
    // says so here as well as in its box.
    if (outcome.done()) {
        showStatus(sent);
        return;
    }
    // A click refused while another exchange waits leaves the line to that exchange.
    if (outcome.kind == ProcedureOutcome::Kind::Busy)
        return;
    const QString why = !outcome.message.isEmpty()
                            ? outcome.message.section(QLatin1Char('\n'), 0, 0)
                            : m_context.pedal().lastDriverFailure();
    showStatus(
        QStringLiteral("not sent (%1)%2")
            .arg(kindName(outcome.kind), why.isEmpty() ? QString() : QStringLiteral(": ") + why));
}

void TformMain::showConnectionState()
{
    if (!connectionMark)
        return;
    const PedalProcedures& pedal = m_context.pedal();
    const ConnectionMark::State before = connectionMark->state();
    const ConnectionMark::State state = !pedal.isConnected()  ? ConnectionMark::State::NotConnected
                                        : pedal.upgradeMode() ? ConnectionMark::State::Bootloader
                                                              : ConnectionMark::State::Connected;
    connectionMark->setState(state);
    // The bootloader takes none of the settings window's messages: its controls wait, and come
    // back when the upgrade ends with the pedal connected.
    if (m_formFXsettings && state == ConnectionMark::State::Bootloader)
        m_formFXsettings->SetSettingsControlsEnabled(false);
    else if (m_formFXsettings && before == ConnectionMark::State::Bootloader &&
             state == ConnectionMark::State::Connected)
        m_formFXsettings->SetSettingsControlsEnabled(true);
}

} // namespace gravoc
