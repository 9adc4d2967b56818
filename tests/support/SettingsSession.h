#pragma once

#include "EditorFixture.h"
#include "device/HexText.h"
#include "widgets/ArcDial.h"
#include "widgets/WrapButton.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace gravoc::test {

inline const FtDeviceEntry Pedal{"GVA001", "FT230X Basic UART"};

// The editor with one simulated pedal attached. Unless told otherwise, it is connected and the
// shipped effect's settings window is open, so that the parameter addresses are those of the
// stand-in image's header; the pedal's record of messages and the log start empty.
struct Session {
    explicit Session(bool connectAndOpen = true)
    {
        if (connectAndOpen) {
            connect();
            openEffect(0);
        }
        pedal().clearReceived();
        e.log.clear();
    }
    void connect() { e.main().ui().menuConnect->trigger(); }
    void openEffect(int row)
    {
        e.main().algorithms().effetto_cliccato(e.main().ui().lstEffects->item(row));
    }
    PedalSimulator& pedal() { return e.pedal(Pedal.serialNumber); }
    TformFXsettings& s() { return e.settings(); }
    // Every message the pedal received since the last call, as hex text.
    QStringList sent()
    {
        QStringList hex;
        for (const QByteArray& m : pedal().messages())
            hex.append(bytesToHexText(m));
        pedal().clearReceived();
        return hex;
    }
    void request()
    {
        e.main().ui().btnRequest->click();
        QVERIFY(e.prompts.messages.isEmpty());
    }

    EditorFixture e{{Pedal}};
};

inline ArcDial* dialNamed(TformFXsettings& s, const QString& name)
{
    return s.findChild<ArcDial*>(name);
}

inline int row(const QComboBox* list)
{
    return list->currentIndex();
}

// The rows of Control I, II, III and the remote footswitch, one digit each.
inline QString assignRows(TformFXsettings& s)
{
    return QStringLiteral("%1%2%3%4")
        .arg(row(s.cmbAssignCtrlUNO))
        .arg(row(s.cmbAssignCtrlDUE))
        .arg(row(s.cmbAssignCtrlTRE))
        .arg(row(s.cmbAssignRemote));
}

inline QString flags(TformFXsettings& s)
{
    QString t;
    for (std::uint8_t f : s.assignFlags)
        t += QString::number(f);
    return t;
}

} // namespace gravoc::test
