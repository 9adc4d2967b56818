/*
 * Sets up the effect settings window as a top-level window whose closing does not quit the
 * application.
 */
#include "parameters/FXsettingsWindow.h"

namespace gravoc {

TformFXsettings::TformFXsettings(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("formFXsettings"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_QuitOnClose, false);
}

} // namespace gravoc
