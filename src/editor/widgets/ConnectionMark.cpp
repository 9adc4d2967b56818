/*
 * Draws the connection mark as a shape and colour picked by its state, and keeps its tooltip and
 * accessible name in step with that state. setState stores the state, sets both texts from text()
 * and asks for a repaint; paintEvent only reads the stored state. The constructor goes through
 * setState, so the texts are set before the first paint.
 */
#include "widgets/ConnectionMark.h"

#include <QPainter>

namespace gravoc {

ConnectionMark::ConnectionMark(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("connectionMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setState(State::NotConnected);
}

QString ConnectionMark::text(State state)
{
    // NotConnected breaks out to the shared return below, so it and any value outside the four
    // named cases read "Not connected".
    switch (state) {
    case State::Connected:
        return QStringLiteral("Connected to the pedal");
    case State::Bootloader:
        return QStringLiteral("Connected to the pedal's bootloader (upgrade mode)");
    case State::BootloaderSilent:
        return QStringLiteral("Connected to the pedal; its bootloader did not answer");
    case State::NotConnected:
        break;
    }
    return QStringLiteral("Not connected");
}

void ConnectionMark::setState(State state)
{
    m_state = state;
    setToolTip(text(state));
    setAccessibleName(text(state));
    update();
}

void ConnectionMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so the widest pen (2.0) reaches 1.0 outside the box,
    // inside the 1.5 inset and not clipped by the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Fixed colours: the mark reads the same in every look.
    switch (m_state) {
    case State::Connected:
        painter.setPen(QPen(QColor(0x1B, 0x5E, 0x20), 1.2));
        painter.setBrush(QColor(0x2E, 0xA0, 0x43));
        painter.drawEllipse(box);
        break;
    case State::Bootloader:
        painter.setPen(QPen(QColor(0x8A, 0x4B, 0x00), 1.2));
        painter.setBrush(QColor(0xF0, 0x9A, 0x1A));
        painter.drawRect(box);
        break;
    case State::BootloaderSilent:
        painter.setPen(QPen(QColor(0xC0, 0x6A, 0x00), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box);
        break;
    case State::NotConnected:
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box);
        break;
    }
}

} // namespace gravoc
