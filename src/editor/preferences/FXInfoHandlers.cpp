// The main window's "?" button: the effect information window for the selected effect.

#include "algorithms/EffectLibrary.h"
#include "app/MainWindow.h"
#include "preferences/FXInfoWindow.h"

namespace gravoc {

void TformMain::btnGetFXInfoClick()
{
    if (!m_formFXInfo)
        return;
    // Each click closes and reopens the window, so it comes to the front with the caption of the
    // current effect.
    if (m_formFXInfo->isVisible())
        m_formFXInfo->close();
    placeBelowOnce(m_formFXInfo);
    m_formFXInfo->show();
    m_formFXInfo->raise();
    m_formFXInfo->activateWindow();
    const QString effect = m_context.effects.selectedEffectName;
    m_formFXInfo->setWindowTitle(effect);
    m_formFXInfo->showEffect(effect);
}

} // namespace gravoc
