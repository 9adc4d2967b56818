#include "app/BusyCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace gravoc {

BusyCommands::BusyCommands(QWidget* window, QLabel* statusLine)
    : QObject(window), m_panel(new QWidget(window)), m_group(new QActionGroup(this)),
      m_statusLine(statusLine)
{
    m_panel->setObjectName(QStringLiteral("commandPanel"));
    m_panel->setGeometry(window->rect());
    m_panel->lower();
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
}

BusyCommands::~BusyCommands()
{
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

void BusyCommands::addCommand(QWidget* control)
{
    const bool hidden = control->isHidden();
    const QRect place = control->geometry();
    control->setParent(m_panel);
    control->setGeometry(place.translated(-m_panel->pos()));
    control->setHidden(hidden);
}

void BusyCommands::addCommand(QAction* command)
{
    m_group->addAction(command);
}

void BusyCommands::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (m_panel)
        m_panel->setEnabled(!busy);
    m_group->setEnabled(!busy);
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
