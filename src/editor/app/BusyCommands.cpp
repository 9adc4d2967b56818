#include "app/BusyCommands.h"

#include "widgets/StatusLine.h"

#include <QApplication>

namespace gravoc {

BusyCommands::BusyCommands(QObject* parent, StatusLine& statusLine)
    : QObject(parent), m_statusLine(statusLine)
{
}

BusyCommands::~BusyCommands()
{
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

void BusyCommands::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_statusBefore = m_statusLine.text();
        m_statusShown = QString::fromLatin1(WaitingText);
        m_statusLine.showAsIs(m_statusShown);
        return;
    }
    QApplication::restoreOverrideCursor();
    // A handler that wrote its own outcome to the status line keeps it.
    if (m_statusLine.text() == m_statusShown)
        m_statusLine.showAsIs(m_statusBefore);
}

void BusyCommands::showWaiting(const QString& detail)
{
    if (!m_busy)
        return;
    // What the line says of how the wait ended (an upgrade that stopped) stays.
    if (detail.isEmpty() && m_statusLine.text() != m_statusShown)
        return;
    m_statusShown = detail.isEmpty() ? QString::fromLatin1(WaitingText)
                                     : QLatin1String(StatusLine::DesignText) + detail;
    m_statusLine.showAsIs(m_statusShown);
    // A wait may not let the window paint (an upgrade's paced writes): the news shows at once.
    m_statusLine.paintNow();
}

} // namespace gravoc
