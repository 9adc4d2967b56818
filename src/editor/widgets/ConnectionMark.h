#pragma once

#include <QWidget>

namespace gravoc {

// A small mark beside the device label that tells the connection's state at a glance, by shape
// as well as by colour: a filled circle while connected to the pedal, a filled square while
// connected to its bootloader (upgrade mode), an amber ring while a pedal opened in upgrade mode
// whose bootloader did not answer (the pedal may run its effect; nothing says the bootloader is
// there), a hollow grey circle while not connected. Its tooltip and accessible name say the same
// in words.
class ConnectionMark : public QWidget {
    Q_OBJECT
public:
    enum class State { NotConnected, Connected, Bootloader, BootloaderSilent };

    explicit ConnectionMark(QWidget* parent = nullptr);

    void setState(State state);
    State state() const { return m_state; }
    // The state in words, as the tooltip says it.
    static QString text(State state);

    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state = State::NotConnected;
};

} // namespace gravoc
