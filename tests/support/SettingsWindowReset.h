#pragma once

#include "parameters/FXsettingsWindow.h"
#include "widgets/ArcDial.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>

namespace gravoc::test {

// Puts the settings window's editable controls back as designed without telling the pedal, so
// that a following Request shows only what the pedal holds.
inline void resetSettingsWindowQuietly(TformFXsettings& s)
{
    {
        const QSignalBlocker b1(s.dialInputLevel), b2(s.cmbVariableWavePitch),
            b3(s.cmbAssignCtrlUNO), b4(s.cmbAssignRemote);
        s.dialInputLevel->setAngle(ArcDial::MinimumStop);
        s.cmbVariableWavePitch->setCurrentIndex(12);
        s.cmbAssignCtrlUNO->setCurrentIndex(0);
        s.cmbAssignRemote->setCurrentIndex(0);
    }
    s.chkBypassShortPress->setChecked(true);
}

} // namespace gravoc::test
