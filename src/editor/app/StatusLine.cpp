// The status line says what each command did, and the mark beside the device label shows the
// connection's state.

#include "app/MainWindow.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "parameters/FXsettingsWindow.h"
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

void TformMain::showSent(const QString& sent, int errorsBefore)
{
    // These messages get no answer from the pedal: "sent" is all the editor can know.
    if (m_context.link.reportedErrors() != errorsBefore)
        showStatus(QStringLiteral("not sent: ") + m_context.link.lastReportedError());
    else
        showStatus(sent);
}

void TformMain::showConnectionState()
{
    if (!connectionMark)
        return;
    const Connection& c = m_context.connection;
    const ConnectionMark::State state =
        !c.isConnected           ? ConnectionMark::State::NotConnected
        : c.firmwareUpgradeMode ? ConnectionMark::State::Bootloader
                                : ConnectionMark::State::Connected;
    connectionMark->setState(state);
    // The bootloader takes none of the settings window's messages.
    if (m_formFXsettings && state == ConnectionMark::State::Bootloader)
        m_formFXsettings->SetSettingsControlsEnabled(false);
}

} // namespace gravoc
