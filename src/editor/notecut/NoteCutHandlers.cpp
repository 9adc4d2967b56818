// The main window's Settings > "Note Cut...": shows the note-cut window.

#include "app/MainWindow.h"
#include "notecut/NoteTrackingFilterWindow.h"

namespace gravoc {

void TformMain::menuNoteCutClick()
{
    if (!m_formNoteTrackingFilter)
        return;
    m_formNoteTrackingFilter->show();
    m_formNoteTrackingFilter->raise();
    m_formNoteTrackingFilter->activateWindow();
}

} // namespace gravoc
