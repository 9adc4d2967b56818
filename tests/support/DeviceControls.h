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
    for (QAction* a : {m.menuScan, m.menuConnect, m.menuDisconnect, m.menuStartFirmwareUpgrade})
        bit(a->isEnabled());
    s += QLatin1Char(' ');
    for (QWidget* w : std::initializer_list<QWidget*>{
             m.btnUpload, m.btnRequest, m.btnOpenEffect, m.btnAssign, m.btnSaveParameters,
             m.btnSetFootswitchMode, m.chkFirmwareUpgradeMode})
        bit(w->isEnabled());
    return s;
}

} // namespace gravoc::test
