#pragma once

#include "app/MainWindow.h"
#include "widgets/WrapButton.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QString>

namespace gravoc::test {

// The enabled state of the main window's device controls, in a fixed order:
// Scan, Connect, Disconnect, Start Upgrade | Upload, Request, Open FX, Assign, Save, Footswitch,
// the upgrade-mode check box.
inline QString deviceControls(TformMain& m)
{
    QString s;
    const auto bit = [&s](bool on) { s += on ? QLatin1Char('1') : QLatin1Char('0'); };
    for (QAction* a : {m.ui().menuScan, m.ui().menuConnect, m.ui().menuDisconnect,
                       m.ui().menuStartFirmwareUpgrade})
        bit(a->isEnabled());
    s += QLatin1Char(' ');
    for (QWidget* w : std::initializer_list<QWidget*>{
             m.ui().btnUpload, m.ui().btnRequest, m.ui().btnOpenEffect, m.ui().btnAssign,
             m.ui().btnSaveParameters, m.ui().btnSetFootswitchMode, m.ui().chkFirmwareUpgradeMode})
        bit(w->isEnabled());
    return s;
}

} // namespace gravoc::test
