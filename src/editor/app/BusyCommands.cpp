#include "app/BusyCommands.h"

#include <QApplication>
#include <QLabel>

namespace gravoc {

BusyCommands::BusyCommands(QObject* parent, QLabel* statusLine)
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
        if (m_statusLine) {
            m_statusBefore = m_statusLine->text();
            m_statusLine->setText(QString::fromLatin1(WaitingText));
        }
        return;
    }
    QApplication::restoreOverrideCursor();
    // A handler that wrote its own outcome to the status line keeps it.
    if (m_statusLine && m_statusLine->text() == QLatin1String(WaitingText))
        m_statusLine->setText(m_statusBefore);
}

} // namespace gravoc
