#pragma once

#include <QWidget>

class QTimer;

namespace gravoc {

// A rotary dial that reports the direction its pointer faces, in whole degrees. 0 points right,
// angles grow counter-clockwise (90 up, -90 down) and run from -180 to 180, both ends allowed.
//
// The usable travel runs clockwise from the minimum stop at -135 (down-left) over the top to the
// maximum stop at -45 (down-right); the quarter between them, through the bottom, is dead. setAngle
// neither clamps nor snaps: code or assistive technology can put the dial in the dead zone, and the
// owning editor decides what to do with such an angle when angleChanged arrives. The user's own
// keys, wheel and drags never carry it from the travel into the dead zone.
//
// Keys and the wheel move the pointer one degree at a time. Clockwise (towards the maximum stop)
// lowers the angle: Up/Right and a wheel turned up go clockwise, Down/Left and a wheel turned down
// go counter-clockwise; each 120 units of wheel travel are one degree. PageUp and PageDown move
// ten degrees clockwise and counter-clockwise. From the travel, none of them goes further than the
// stop it heads for; Home and End point at the minimum and the maximum stop.
//
// A press of the left button only takes the focus: the value stays where it is, so that the first
// click of a double-click (which asks for a typed value) changes nothing. Turning with the mouse
// is a drag relative to the press: once the mouse has moved the drag distance, each pixel to the
// right or up turns the pointer DragDegreesPerPixel clockwise, each pixel left or down as much
// counter-clockwise, and the pointer stops at the stops instead of crossing the dead zone. Every
// such input is a turn by the user and reports angleChanged like any other change; so does a value
// set by assistive technology (see WidgetAccessibility).
//
// The readout is drawn in the middle of the dial at all times, in the text colour of the look; on
// a dial that cannot be turned (locked, display-only, off line) that colour is the look's dimmed
// one, taken towards the look's full text colour as far as it must be for the small digits, as
// they are drawn, to show at 4.5:1 against the window.
class ArcDial : public QWidget {
    Q_OBJECT
public:
    static constexpr int MinimumStop = -135;
    static constexpr int MaximumStop = -45;
    static constexpr int DragDegreesPerPixel = 2;
    // The pause after a wheel step that ends a burst of them.
    static constexpr int WheelPauseMs = 400;

    explicit ArcDial(QWidget* parent = nullptr);

    int angle() const { return m_angle; }
    // Takes any whole number of degrees and wraps it into -180..180; 180 and -180 stay as given.
    void setAngle(int angle);
    // A turn by the user to that angle, as a key, the wheel, the mouse or assistive technology
    // makes it; it reports angleChanged as setAngle does.
    void turnTo(int angle);

    // The dial's value as a player reads it ("512", "24"), set by its owner whenever the value
    // changes. It is drawn inside the dial, it is the dial's accessible description and the
    // first line of its tooltip, and, while the dial is turned by the user, a tip beside it that
    // follows the turn.
    void setReadout(const QString& text);
    QString readout() const { return m_readout; }
    // What the dial does, the rest of its tooltip.
    void setHint(const QString& text);
    QString hint() const { return m_hint; }
    // The tooltip (also the toolTip property): the name and the readout, then the hint.
    QString toolTipText() const;
    // Marks the dial as showing a value the pedal does not hold: a dashed ring around the dial
    // and a striped covered travel, in every look; the detail ("here 700, the pedal has 0") joins
    // the tooltip and the accessible description. Set again with another detail to change it.
    void setOffPedal(const QString& detail);
    void clearOffPedal();
    bool isOffPedal() const { return m_offPedal; }
    QString offPedalDetail() const { return m_offPedalDetail; }
    // Marks the dial as having kept its own value where a preset, a paste or a restore asked for
    // another: a flag in its top right corner, in an amber that shows on the look's background
    // at 3:1 or more. `why` says why and what to do; it joins the tooltip and the accessible
    // description. The owner takes it away when the value is next set or sent.
    void setNotTaken(const QString& why);
    void clearNotTaken();
    bool isNotTaken() const { return !m_notTaken.isEmpty(); }
    QString notTakenDetail() const { return m_notTaken; }
    // The flag's colour as it is drawn on the look's background.
    QColor notTakenColour() const;
    // A dial that only shows the pedal's value: drawn with a dotted travel and a hollow ring,
    // so that it reads apart from the dials that can be turned in every look.
    void setDisplayOnly(bool displayOnly);
    bool isDisplayOnly() const { return m_displayOnly; }
    // The colour the readout was last drawn in, and the background it is drawn on (the window
    // behind the dial, which draws none of its own).
    QColor readoutColour() const { return QColor(m_readoutColour.colour); }
    QColor backdropColour() const;
    // Whether a double-click or Enter on the enabled dial asks for a typed value.
    void setValueEntry(bool on) { m_valueEntry = on; }

    QSize sizeHint() const override { return {60, 60}; }
    QSize minimumSizeHint() const override { return {24, 24}; }

signals:
    // Sent whenever the angle changes, by the user or by code, and only then.
    void angleChanged(int angle);
    // The user asked to type the value (double-click, or Enter while the dial has the focus).
    void valueEntryRequested();
    // A turn by the user is over: the mouse let go after a drag, a turning key let go, a burst
    // of wheel steps followed by a pause (WheelPauseMs), or a value set by assistive technology.
    void turnEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Moves the pointer clockwise by that many degrees (counter-clockwise when negative), stopping
    // at the stop it heads for when it starts on the travel.
    void stepClockwise(int degrees);
    // The description for assistive technology: the readout, and what the pedal holds instead.
    void updateDescription();
    // Draws the marks: the dashed ring and stripes of a value not on the pedal, and the corner
    // flag of a value not taken.
    void paintMarks(QPainter& painter, const QRectF& bounds, const QRectF& ring, qreal thickness,
                    int covered);
    // Draws the readout in the middle of the ring, inside the pointer's reach.
    void paintReadout(QPainter& painter, const QPointF& centre, qreal room);
    // The readout's colour for that text, font and place: the look's text colour of the dial's
    // state, or the nearest to it that shows at the least contrast on the backdrop.
    QColor readoutColourFor(const QString& shown, const QFont& font, QPointF origin);
    // Shows the readout beside the dial as a tip.
    void showReadoutTip();

    int m_angle = 0;
    // Wheel travel not yet worth a whole degree (high-resolution wheels send less than 120).
    int m_wheelRemainder = 0;
    QString m_readout;
    QString m_hint;
    bool m_displayOnly = false;
    bool m_valueEntry = false;
    // True while an input of the user turns the dial: a readout set meanwhile follows the turn.
    bool m_turning = false;
    // The mouse gesture under way: pressed but not yet moved the drag distance, or dragging. A
    // double-click that asks for a typed value ends it: no drag follows. m_dragAt is where the
    // press was, then where the mouse last was during the drag; m_dragTravel is the pointer's
    // place on the travel (0 to 270) the drag has reached, in fractions of a degree.
    enum class Gesture { None, Pressed, Dragging };
    Gesture m_gesture = Gesture::None;
    QPointF m_dragAt;
    double m_dragTravel = 0.0;
    bool m_offPedal = false;
    QString m_offPedalDetail;
    QString m_notTaken;
    // Ends a burst of wheel steps once the wheel pauses.
    QTimer* m_wheelPause = nullptr;
    // The readout's colour and what it was chosen for, so that a repaint of the same readout in
    // the same look does not choose again.
    struct ReadoutColour {
        QString text;
        QString font;
        QPointF origin;
        QRgb wanted = 0;
        QRgb towards = 0;
        QRgb background = 0;
        QRgb colour = 0;
        bool operator==(const ReadoutColour& o) const
        {
            return text == o.text && font == o.font && origin == o.origin && wanted == o.wanted &&
                   towards == o.towards && background == o.background;
        }
    };
    ReadoutColour m_readoutColour;
};

} // namespace gravoc
