/*
 * Tests ArcDial and Switch as lone widgets. Most slots take rows from a matching _data table
 * giving a start, an input and the angles or states the widget should emit. Angles run from -180
 * to 180 with 90 at the top, and a clockwise turn lowers the value. The travel runs clockwise from
 * MinimumStop (-135) through 180, 90 and 0 to MaximumStop (-45), leaving a dead zone at the
 * bottom. The signal slots set the start with setAngle before a QSignalSpy is attached, so only
 * the input's emissions are counted, then compare them through emittedAngles along with the final
 * angle. The key, wheel and mouse slots call showAt100 first, so events land at known coordinates
 * on a shown widget.
 */
#include "widgets/ArcDial.h"
#include "widgets/Switch.h"

#include "preferences/Looks.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace gravoc;

namespace {

// The dial's first angleChanged arguments, in order.
QList<int> emittedAngles(const QSignalSpy& spy)
{
    // Angles are collected in emission order, so a row's expected list checks both how many
    // angleChanged signals fired and what each carried; an empty list means the input emitted
    // nothing.
    QList<int> angles;
    for (const QList<QVariant>& arguments : spy) {
        angles << arguments.at(0).toInt();
    }
    return angles;
}

void showAt100(QWidget& widget)
{
    // The fixed 100 x 100 size puts the centre at (50, 50), the point turnWheel aims at and the
    // point the press and drag coordinates below are laid out around.
    widget.setFixedSize(100, 100);
    widget.show();
    // Waiting for exposure means the key and mouse events sent afterwards reach a mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

void turnWheel(QWidget& widget, int delta)
{
    // An angle delta of 120 is one standard wheel notch, which the rows expect to turn the dial
    // one degree: +120 clockwise (10 to 9), -120 counter-clockwise (10 to 11).
    const QPointF centre(50, 50);
    QWheelEvent event(centre, widget.mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously, so the spy has seen any emission before the
    // caller checks it.
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT

private slots:
    void setAngleWrapsAndSignalsOnlyChanges_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("emitted");
        // Values fold into -180..180 by whole turns: 190 becomes -170, -181 becomes 179, -1180
        // becomes -100, and 405 folds back to the start 45, so nothing is emitted.
        QTest::newRow("same value") << 45 << 45 << QList<int>{};
        QTest::newRow("wraps to the same value") << 45 << 405 << QList<int>{};
        QTest::newRow("190") << 0 << 190 << QList<int>{-170};
        QTest::newRow("-181") << 0 << -181 << QList<int>{179};
        // Both ends are kept as given: 180 stays 180 and -180 stays -180, each counting as a
        // change from the other.
        QTest::newRow("180 stays 180") << 0 << 180 << QList<int>{180};
        QTest::newRow("-180 stays -180") << 180 << -180 << QList<int>{-180};
        QTest::newRow("many turns") << 0 << -3 * 360 - 100 << QList<int>{-100};
        // setAngle does not clamp to the stops: a value set from code may lie in the dead zone and
        // is emitted as it is.
        QTest::newRow("into the dead zone") << -45 << -90 << QList<int>{-90};
    }
    void setAngleWrapsAndSignalsOnlyChanges()
    {
        QFETCH(int, start);
        QFETCH(int, value);
        QFETCH(QList<int>, emitted);
        ArcDial dial;
        dial.setAngle(start);
        QSignalSpy spy(&dial, &ArcDial::angleChanged);
        dial.setAngle(value);
        QCOMPARE(emittedAngles(spy), emitted);
        // With no emission the angle must still be the start, so an unchanged or refused value is
        // also checked to leave the stored angle alone.
        QCOMPARE(dial.angle(), emitted.isEmpty() ? start : emitted.last());
    }

    void keysAndWheelTurnOneDegree_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("wheelDeltas");
        QTest::addColumn<QList<int>>("emitted");
        // Up and Right step one degree clockwise, Down and Left one counter-clockwise.
        QTest::newRow("Up is clockwise") << 0 << int(Qt::Key_Up) << QList<int>{} << QList<int>{-1};
        QTest::newRow("Right is clockwise")
            << 0 << int(Qt::Key_Right) << QList<int>{} << QList<int>{-1};
        QTest::newRow("Down is counter-clockwise")
            << 0 << int(Qt::Key_Down) << QList<int>{} << QList<int>{1};
        QTest::newRow("Left is counter-clockwise")
            << 0 << int(Qt::Key_Left) << QList<int>{} << QList<int>{1};
        // A step wraps across 180 as setAngle does: -180 minus one gives 179, while -179 minus one
        // gives -180, and 180 plus one gives -179.
        QTest::newRow("Up from -180") << -180 << int(Qt::Key_Up) << QList<int>{} << QList<int>{179};
        QTest::newRow("Up from -179")
            << -179 << int(Qt::Key_Up) << QList<int>{} << QList<int>{-180};
        QTest::newRow("Down from 180")
            << 180 << int(Qt::Key_Down) << QList<int>{} << QList<int>{-179};
        QTest::newRow("Down from 179")
            << 179 << int(Qt::Key_Down) << QList<int>{} << QList<int>{180};
        QTest::newRow("wheel up") << 10 << 0 << QList<int>{120} << QList<int>{9};
        QTest::newRow("wheel down") << 10 << 0 << QList<int>{-120} << QList<int>{11};
        QTest::newRow("wheel up from -180") << -180 << 0 << QList<int>{120} << QList<int>{179};
        QTest::newRow("wheel down from 180") << 180 << 0 << QList<int>{-120} << QList<int>{-179};
        QTest::newRow("two wheel steps") << 10 << 0 << QList<int>{240} << QList<int>{8};
        // Partial deltas add up until a whole notch is reached: 60, 30 and 30 make one step, 240
        // makes two (10 to 8), and 60 then -60 cancel to nothing.
        QTest::newRow("half steps add up") << 10 << 0 << QList<int>{60, 30, 30} << QList<int>{9};
        QTest::newRow("half step and back") << 10 << 0 << QList<int>{60, -60} << QList<int>{};
        // From the travel, a step stops at the stop rather than entering the dead zone.
        QTest::newRow("Up at the maximum stop")
            << -45 << int(Qt::Key_Up) << QList<int>{} << QList<int>{};
        QTest::newRow("Down at the minimum stop")
            << -135 << int(Qt::Key_Down) << QList<int>{} << QList<int>{};
        QTest::newRow("wheel up at the maximum stop")
            << -45 << 0 << QList<int>{120} << QList<int>{};
        // Two notches down from the minimum stop still emit nothing, since each would take the
        // pointer into the dead zone.
        QTest::newRow("wheel down at the minimum stop")
            << -135 << 0 << QList<int>{-240} << QList<int>{};
        // In the dead zone no stop holds a single step back: Down from -100 moves freely to -99.
        QTest::newRow("Down from the dead zone")
            << -100 << int(Qt::Key_Down) << QList<int>{} << QList<int>{-99};
    }
    void keysAndWheelTurnOneDegree()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(QList<int>, wheelDeltas);
        QFETCH(QList<int>, emitted);
        ArcDial dial;
        showAt100(dial);
        dial.setAngle(start);
        QSignalSpy spy(&dial, &ArcDial::angleChanged);
        // Key 0 marks a wheel row and a key row has no deltas, so only one kind of input runs per
        // row.
        if (key != 0) {
            QTest::keyClick(&dial, Qt::Key(key));
        }
        for (int delta : wheelDeltas) {
            turnWheel(dial, delta);
        }
        QCOMPARE(emittedAngles(spy), emitted);
        QCOMPARE(dial.angle(), emitted.isEmpty() ? start : emitted.last());
    }

    // A page is ten degrees and never carries the pointer past the stop it heads for; Home and
    // End point at the stops. Each press is one turn with one signal.
    void pageAndStopKeys_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("emitted");
        QTest::newRow("PageUp is ten degrees clockwise")
            << 0 << int(Qt::Key_PageUp) << QList<int>{-10};
        QTest::newRow("PageDown is ten degrees counter-clockwise")
            << 0 << int(Qt::Key_PageDown) << QList<int>{10};
        // From 95 a page up gives 85; from -175 it gives -185, which wraps to 175.
        QTest::newRow("PageUp over the top") << 95 << int(Qt::Key_PageUp) << QList<int>{85};
        QTest::newRow("PageUp across 180") << -175 << int(Qt::Key_PageUp) << QList<int>{175};
        QTest::newRow("PageDown across 180") << 175 << int(Qt::Key_PageDown) << QList<int>{-175};
        // A page that would overshoot is cut short at the stop: -40 paging up gives -45, not -50,
        // and -140 paging down gives -135 rather than -130.
        QTest::newRow("PageUp stops at the maximum stop")
            << -40 << int(Qt::Key_PageUp) << QList<int>{-45};
        QTest::newRow("PageDown stops at the minimum stop")
            << -140 << int(Qt::Key_PageDown) << QList<int>{-135};
        QTest::newRow("PageUp at the maximum stop") << -45 << int(Qt::Key_PageUp) << QList<int>{};
        QTest::newRow("PageDown at the minimum stop")
            << -135 << int(Qt::Key_PageDown) << QList<int>{};
        // In the dead zone a page moves freely, here from -90 to -100, while End jumps straight to
        // the maximum stop.
        QTest::newRow("PageUp in the dead zone") << -90 << int(Qt::Key_PageUp) << QList<int>{-100};
        QTest::newRow("Home") << 0 << int(Qt::Key_Home) << QList<int>{-135};
        QTest::newRow("End") << 0 << int(Qt::Key_End) << QList<int>{-45};
        QTest::newRow("End from the dead zone") << -90 << int(Qt::Key_End) << QList<int>{-45};
        // Home at the minimum stop emits nothing, since the angle does not change.
        QTest::newRow("Home at the minimum stop") << -135 << int(Qt::Key_Home) << QList<int>{};
    }
    void pageAndStopKeys()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(QList<int>, emitted);
        ArcDial dial;
        showAt100(dial);
        dial.setAngle(start);
        QSignalSpy spy(&dial, &ArcDial::angleChanged);
        QTest::keyClick(&dial, Qt::Key(key));
        QCOMPARE(emittedAngles(spy), emitted);
        QCOMPARE(dial.angle(), emitted.isEmpty() ? start : emitted.last());
    }

    // A press, a click and a double-click turn nothing, wherever they land: the first click of
    // a double-click must not change the value the typed one replaces. Nor does a wobble of the
    // mouse shorter than the drag distance.
    void pressesAndClicksTurnNothing_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<bool>("valueEntry");
        QTest::addColumn<int>("entryRequests");
        // valueEntry switches double-click entry on or off; entryRequests is how many
        // valueEntryRequested signals the gesture must give.
        QTest::newRow("press above") << "press" << QPoint(50, 10) << true << 0;
        QTest::newRow("press in the gap below") << "press" << QPoint(50, 90) << true << 0;
        QTest::newRow("click on the right") << "click" << QPoint(90, 50) << true << 0;
        // With entry on, a double-click asks for entry exactly once, wherever it lands, the gap
        // below the ring included; with entry off it gives nothing.
        QTest::newRow("double-click above") << "double-click" << QPoint(50, 10) << true << 1;
        QTest::newRow("double-click in the gap") << "double-click" << QPoint(50, 95) << true << 1;
        QTest::newRow("double-click, no entry") << "double-click" << QPoint(50, 10) << false << 0;
        QTest::newRow("press and wobble") << "wobble" << QPoint(50, 10) << true << 0;
    }
    void pressesAndClicksTurnNothing()
    {
        QFETCH(QString, gesture);
        QFETCH(QPoint, position);
        QFETCH(bool, valueEntry);
        QFETCH(int, entryRequests);
        ArcDial dial;
        dial.setValueEntry(valueEntry);
        showAt100(dial);
        dial.setAngle(30);
        QSignalSpy turns(&dial, &ArcDial::angleChanged);
        QSignalSpy entries(&dial, &ArcDial::valueEntryRequested);
        if (gesture == QLatin1String("press")) {
            QTest::mousePress(&dial, Qt::LeftButton, {}, position);
            QTest::mouseRelease(&dial, Qt::LeftButton, {}, position);
        } else if (gesture == QLatin1String("click")) {
            QTest::mouseClick(&dial, Qt::LeftButton, {}, position);
        } else if (gesture == QLatin1String("double-click")) {
            QTest::mouseDClick(&dial, Qt::LeftButton, {}, position);
        } else {
            // Each wobble move is half the drag distance from the press along one axis, so neither
            // reaches the threshold that starts a drag.
            const int d = QApplication::startDragDistance();
            QTest::mousePress(&dial, Qt::LeftButton, {}, position);
            QTest::mouseMove(&dial, position + QPoint(d / 2, 0));
            QTest::mouseMove(&dial, position + QPoint(0, d / 2));
            QTest::mouseRelease(&dial, Qt::LeftButton, {}, position);
        }
        QCOMPARE(emittedAngles(turns), QList<int>{});
        QCOMPARE(dial.angle(), 30);
        QCOMPARE(entries.size(), entryRequests);
        QCOMPARE(dial.focusWidget(), &dial); // the press takes the focus
    }

    // A drag turns the dial relative to where it started, DragDegreesPerPixel a pixel: right or
    // up clockwise, left or down counter-clockwise. It stops at the stops instead of crossing the
    // gap at the bottom, and turns back at once when the mouse does. The offsets are counted
    // from where the drag began, after the mouse moved the drag distance up from the press.
    void dragTurnsRelativeAndStopsAtTheStops_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<QPoint>>("offsets");
        QTest::addColumn<QList<int>>("emitted");
        QTest::newRow("up is clockwise")
            << 90 << QList<QPoint>{{0, -1}, {0, -5}} << QList<int>{88, 80};
        QTest::newRow("right is clockwise") << 90 << QList<QPoint>{{3, 0}} << QList<int>{84};
        QTest::newRow("down is counter-clockwise") << 90 << QList<QPoint>{{0, 4}} << QList<int>{98};
        QTest::newRow("left is counter-clockwise")
            << 90 << QList<QPoint>{{-4, 0}} << QList<int>{98};
        QTest::newRow("right and down cancel, at 180")
            << 180 << QList<QPoint>{{5, 5}} << QList<int>{};
        // Five pixels down from 175 add ten degrees, 185, which wraps to -175.
        QTest::newRow("across 180") << 175 << QList<QPoint>{{0, 5}} << QList<int>{-175};
        // The turn back is counted from the stop, not from where the mouse went: from -35, -3
        // gives -41, -10 would give -55 and is held at -45, -40 emits nothing, and one pixel back
        // at -39 gives -43.
        QTest::newRow("stops at the maximum, turns back at once")
            << -35 << QList<QPoint>{{0, -3}, {0, -10}, {0, -40}, {0, -39}}
            << QList<int>{-41, -45, -43};
        // From 180, twenty pixels down give 220, wrapped to -140; ten more would reach -120 and
        // are held at -135; two pixels back give -139.
        QTest::newRow("stops at the minimum, turns back at once")
            << 180 << QList<QPoint>{{0, 20}, {0, 30}, {0, 80}, {0, 78}}
            << QList<int>{-140, -135, -139};
        // A long drag down never wraps through the dead zone to the other stop: 90 plus 100
        // degrees is -170, the next hundred stop at -135, and 300 pixels more emit nothing.
        QTest::newRow("far down from the top: the minimum, never the maximum")
            << 90 << QList<QPoint>{{0, 50}, {0, 100}, {0, 400}} << QList<int>{-170, -135};
        QTest::newRow("far up from the top: the maximum, never the minimum")
            << 90 << QList<QPoint>{{0, -50}, {0, -100}, {0, -400}} << QList<int>{-10, -45};
        // A drag starting in the dead zone counts from the stop on its side: -120 lies nearer the
        // minimum, so one pixel up gives -135 minus 2, -137; -60 lies nearer the maximum, so one
        // pixel down gives -45 plus 2, -43.
        QTest::newRow("from the dead zone near the minimum stop")
            << -120 << QList<QPoint>{{0, -1}} << QList<int>{-137};
        QTest::newRow("from the dead zone near the maximum stop")
            << -60 << QList<QPoint>{{0, 1}} << QList<int>{-43};
    }
    void dragTurnsRelativeAndStopsAtTheStops()
    {
        QFETCH(int, start);
        QFETCH(QList<QPoint>, offsets);
        QFETCH(QList<int>, emitted);
        ArcDial dial;
        dial.resize(100, 100);
        showAt100(dial);
        dial.setAngle(start);
        QSignalSpy spy(&dial, &ArcDial::angleChanged);
        const QPoint press(50, 60);
        // The move from the press up to origin covers exactly the drag distance, which starts the
        // drag; every offset is measured from origin.
        const QPoint origin = press - QPoint(0, QApplication::startDragDistance());
        QTest::mousePress(&dial, Qt::LeftButton, {}, press);
        QTest::mouseMove(&dial, origin);
        QCOMPARE(emittedAngles(spy), QList<int>{}); // starting the drag turns nothing
        for (const QPoint& offset : offsets)
            QTest::mouseMove(&dial, origin + offset);
        QTest::mouseRelease(&dial, Qt::LeftButton, {}, origin + offsets.last());
        dial.setMouseTracking(true); // hovering must not turn the dial, even when tracked
        QTest::mouseMove(&dial, QPoint(5, 5));
        QCOMPARE(emittedAngles(spy), emitted);
        QCOMPARE(dial.angle(), emitted.isEmpty() ? start : emitted.last());
    }

    // The readout is drawn inside the dial: another value paints another dial.
    void theReadoutIsDrawn()
    {
        ArcDial a, b;
        for (ArcDial* d : {&a, &b}) {
            d->resize(40, 40);
            d->setAngle(90);
        }
        a.setReadout(QStringLiteral("510"));
        b.setReadout(QStringLiteral("511"));
        QVERIFY(a.grab().toImage() != b.grab().toImage());
        // Readouts one digit apart must paint different images and equal readouts identical ones,
        // so the readout shows in the drawing.
        b.setReadout(QStringLiteral("510"));
        QCOMPARE(a.grab().toImage(), b.grab().toImage());
    }

    // A turn by the user ends once: when a turning key is let go (not at each repeat of a key
    // held down), when the mouse lets go after a drag, when a burst of wheel steps pauses. A
    // press without a drag, or another key, turns nothing and ends nothing.
    void aTurnEndsOnce_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("ends");
        QTest::newRow("a key clicked") << "click" << 1;
        QTest::newRow("a key held down") << "held" << 1;
        QTest::newRow("a drag") << "drag" << 1;
        QTest::newRow("a press, no drag") << "press" << 0;
        QTest::newRow("a wheel burst") << "wheel" << 1;
        QTest::newRow("another key") << "other" << 0;
    }
    void aTurnEndsOnce()
    {
        QFETCH(QString, input);
        QFETCH(int, ends);
        ArcDial dial;
        showAt100(dial);
        dial.setAngle(90);
        QSignalSpy ended(&dial, &ArcDial::turnEnded);
        QSignalSpy turned(&dial, &ArcDial::angleChanged);
        if (input == QLatin1String("click")) {
            QTest::keyClick(&dial, Qt::Key_Up);
        } else if (input == QLatin1String("held")) {
            // The first press is a real one and the next three carry the auto-repeat flag, each
            // following an auto-repeat release, as a held key produces; no turnEnded may come
            // before the final real release.
            for (int n = 0; n < 4; ++n) {
                const bool repeat = n > 0;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), repeat);
                QCoreApplication::sendEvent(&dial, &press);
                if (n < 3) {
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(),
                                      true);
                    QCoreApplication::sendEvent(&dial, &release);
                }
            }
            QCOMPARE(ended.size(), 0);
            QTest::keyRelease(&dial, Qt::Key_Up);
            // Every press, repeated or not, turns one degree, so the four presses give four
            // angleChanged signals.
            QCOMPARE(turned.size(), 4);
        } else if (input == QLatin1String("drag") || input == QLatin1String("press")) {
            QTest::mousePress(&dial, Qt::LeftButton, {}, QPoint(50, 50));
            if (input == QLatin1String("drag")) {
                // The first move reaches the drag distance and starts the drag; the five moves of
                // two pixels after it turn the dial.
                const QPoint origin(50 + QApplication::startDragDistance(), 50);
                QTest::mouseMove(&dial, origin);
                for (int x = 2; x <= 10; x += 2)
                    QTest::mouseMove(&dial, origin + QPoint(x, 0));
                QCOMPARE(ended.size(), 0);
                QVERIFY(turned.size() > 0);
            }
            QTest::mouseRelease(&dial, Qt::LeftButton, {}, QPoint(60, 50));
        } else if (input == QLatin1String("wheel")) {
            for (int n = 0; n < 3; ++n)
                turnWheel(dial, 120);
            QCOMPARE(ended.size(), 0);
            QCOMPARE(turned.size(), 3);
            // The wheel's end comes from a pause timer, so the test waits up to five pauses for it
            // rather than checking at once.
            QVERIFY(ended.wait(ArcDial::WheelPauseMs * 5));
        } else {
            // Key_A is not a turning key, so it neither turns the dial nor ends a turn.
            QTest::keyClick(&dial, Qt::Key_A);
        }
        // Waiting one pause and a little more lets any second or late turnEnded arrive, so a row
        // passes only with exactly the expected count.
        QTest::qWait(ArcDial::WheelPauseMs + 50);
        QCOMPARE(ended.size(), ends);
    }

    // The filled arc grows clockwise from the minimum stop: the top of the track is covered only
    // once the pointer has passed it, and nothing is covered while the pointer is in the dead zone.
    void filledArcFollowsTheTravel_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<bool>("topFilled");
        QTest::newRow("minimum stop") << -135 << false;
        QTest::newRow("left, before the top") << 180 << false;
        QTest::newRow("right, past the top") << 0 << true;
        QTest::newRow("maximum stop") << -45 << true;
        QTest::newRow("dead zone") << -90 << false;
    }
    void filledArcFollowsTheTravel()
    {
        QFETCH(int, angle);
        QFETCH(bool, topFilled);
        ArcDial dial;
        showAt100(dial);
        dial.setAngle(angle);
        // At 100 x 100 the test takes (50, 10) as the top of the track, straight above the centre.
        const QRgb top = dial.grab().toImage().pixel(50, 10);
        // Both colours are checked, so the pixel must be the filled Highlight or the bare Mid
        // track and a row fails if it is neither.
        QCOMPARE(top == dial.palette().color(QPalette::Highlight).rgb(), topFilled);
        QCOMPARE(top == dial.palette().color(QPalette::Mid).rgb(), !topFilled);
    }

    // Assistive technology sees a dial, named by its accessible name, with its angle as value and
    // the stops as its ends; a value it sets is a turn, unless the dial is disabled.
    void dialIsAnAccessibleDial_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QList<int>>("emitted");
        QTest::newRow("set to the top") << true << QVariant(90) << QList<int>{90};
        // A value is rounded to the nearest degree (-44.6 to -45) and wrapped as setAngle wraps
        // (370 to 10).
        QTest::newRow("a fraction rounds") << true << QVariant(-44.6) << QList<int>{-45};
        QTest::newRow("wraps like setAngle") << true << QVariant(370) << QList<int>{10};
        // A value that is not a number, or any value on a disabled dial, is dropped without a
        // signal.
        QTest::newRow("not a number") << true << QVariant(QStringLiteral("up")) << QList<int>{};
        QTest::newRow("disabled") << false << QVariant(90) << QList<int>{};
    }
    void dialIsAnAccessibleDial()
    {
        QFETCH(bool, enabled);
        QFETCH(QVariant, value);
        QFETCH(QList<int>, emitted);
        ArcDial dial;
        dial.setAccessibleName(QStringLiteral("Wave Clip"));
        dial.setAngle(30);
        dial.setEnabled(enabled);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&dial);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Dial);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Wave Clip"));
        QAccessibleValueInterface* dialValue = iface->valueInterface();
        QVERIFY(dialValue);
        QCOMPARE(dialValue->currentValue().toInt(), 30);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("30"));
        // The stops are reported as the range, with one-degree steps matching the arrow keys.
        QCOMPARE(dialValue->minimumValue().toInt(), ArcDial::MinimumStop);
        QCOMPARE(dialValue->maximumValue().toInt(), ArcDial::MaximumStop);
        QCOMPARE(dialValue->minimumStepSize().toInt(), 1);

        QSignalSpy spy(&dial, &ArcDial::angleChanged);
        dialValue->setCurrentValue(value);
        QCOMPARE(emittedAngles(spy), emitted);
        QCOMPARE(dialValue->currentValue().toInt(), emitted.isEmpty() ? 30 : emitted.last());
    }

    // Assistive technology sees a switch as a check box named by its accessible name; toggling it
    // is a click.
    void switchIsAnAccessibleCheckBox_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QList<bool>>("toggled");
        QTest::newRow("enabled") << true << QList<bool>{true};
        QTest::newRow("disabled") << false << QList<bool>{};
    }
    void switchIsAnAccessibleCheckBox()
    {
        QFETCH(bool, enabled);
        QFETCH(QList<bool>, toggled);
        Switch control;
        control.setAccessibleName(QStringLiteral("Balance"));
        control.setEnabled(enabled);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&control);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::CheckBox);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Balance"));
        QVERIFY(iface->state().checkable);
        QVERIFY(!iface->state().checked);
        QAccessibleActionInterface* actions = iface->actionInterface();
        QVERIFY(actions);
        // A disabled switch does not list the toggle action.
        QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()),
                 enabled);

        QSignalSpy spy(&control, &Switch::toggled);
        // The action is invoked in both rows, even when unlisted, so a disabled switch is also
        // shown to ignore it.
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QList<bool> emitted;
        for (const QList<QVariant>& arguments : spy)
            emitted << arguments.at(0).toBool();
        QCOMPARE(emitted, toggled);
        QCOMPARE(iface->state().checked, !toggled.isEmpty());
    }

    void switchFlipsOnClickAndSpaceOnlyWhenEnabled_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("useSpace");
        QTest::addColumn<QList<bool>>("toggled");
        // Two clicks or two Space presses must flip the switch on and then off; the state is read
        // after each press as well as from the signals.
        QTest::newRow("click") << true << false << QList<bool>{true, false};
        QTest::newRow("space") << true << true << QList<bool>{true, false};
        QTest::newRow("disabled click") << false << false << QList<bool>{};
        QTest::newRow("disabled space") << false << true << QList<bool>{};
    }
    void switchFlipsOnClickAndSpaceOnlyWhenEnabled()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, useSpace);
        QFETCH(QList<bool>, toggled);
        Switch control;
        control.setEnabled(enabled);
        control.setFixedSize(control.sizeHint());
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        QSignalSpy spy(&control, &Switch::toggled);
        QList<bool> states;
        for (int i = 0; i < 2; ++i) {
            if (useSpace) {
                QTest::keyClick(&control, Qt::Key_Space);
            } else {
                // The click lands at (10, 11), inside the switch fixed to its size hint.
                QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(10, 11));
            }
            states << control.isChecked();
        }
        QList<bool> emitted;
        for (const QList<QVariant>& arguments : spy) {
            emitted << arguments.at(0).toBool();
        }
        QCOMPARE(emitted, toggled);
        // A disabled switch stays unchecked through both presses and emits nothing.
        QCOMPARE(states, enabled ? (QList<bool>{true, false}) : (QList<bool>{false, false}));
    }
};

// QTEST_MAIN builds the application and runs every private slot, each _data row as its own case.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
