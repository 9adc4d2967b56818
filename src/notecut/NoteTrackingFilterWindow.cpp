/*
 * Sets up the note-cut window as its own top-level window; closing it does not count toward
 * quitting the application.
 */
#include "notecut/NoteTrackingFilterWindow.h"

namespace gravoc {

TformNoteTrackingFilter::TformNoteTrackingFilter(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("formNoteTrackingFilter"));
    setWindowTitle(QStringLiteral("Note Cut"));
    setAttribute(Qt::WA_QuitOnClose, false);
}

} // namespace gravoc
