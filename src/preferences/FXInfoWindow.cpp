/*
 * Sets up the effect information window as a top-level window whose closing does not quit the
 * application.
 */
#include "preferences/FXInfoWindow.h"

namespace gravoc {

tformFXInfo::tformFXInfo(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("formFXInfo"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_QuitOnClose, false);
}

} // namespace gravoc
