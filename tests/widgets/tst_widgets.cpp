#include "widgets/ArcDial.h"
#include "widgets/Switch.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace gravoc;

namespace {

// The dial's first angleChanged arguments, in order.
QList<int> emittedAngles(const QSignalSpy& spy)
{
    QList<int> angles;
    for (const QList<QVariant>& arguments : spy) {
        angles << arguments.at(0).toInt();
    }
    return angles;
}

void showAt100(QWidget& widget)
{
    widget.setFixedSize(100, 100);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

void turnWheel(QWidget& widget, int delta)
{
    const QPointF centre(50, 50);
    QWheelEvent event(centre, widget.mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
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
        QTest::newRow("same value") << 45 << 45 << QList<int>{};
        QTest::newRow("wraps to the same value") << 45 << 405 << QList<int>{};
        QTest::newRow("190") << 0 << 190 << QList<int>{-170};
        QTest::newRow("-181") << 0 << -181 << QList<int>{179};
        QTest::newRow("180 stays 180") << 0 << 180 << QList<int>{180};
        QTest::newRow("-180 stays -180") << 180 << -180 << QList<int>{-180};
        QTest::newRow("many turns") << 0 << -3 * 360 - 100 << QList<int>{-100};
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
        QCOMPARE(dial.angle(), emitted.isEmpty() ? start : emitted.last());
    }

    void keysAndWheelTurnOneDegree_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("wheelDeltas");
        QTest::addColumn<QList<int>>("emitted");
        QTest::newRow("Up is clockwise") << 0 << int(Qt::Key_Up) << QList<int>{} << QList<int>{-1};
        QTest::newRow("Right is clockwise")
            << 0 << int(Qt::Key_Right) << QList<int>{} << QList<int>{-1};
        QTest::newRow("Down is counter-clockwise")
            << 0 << int(Qt::Key_Down) << QList<int>{} << QList<int>{1};
        QTest::newRow("Left is counter-clockwise")
            << 0 << int(Qt::Key_Left) << QList<int>{} << QList<int>{1};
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
        QTest::newRow("half steps add up") << 10 << 0 << QList<int>{60, 30, 30} << QList<int>{9};
        QTest::newRow("half step and back") << 10 << 0 << QList<int>{60, -60} << QList<int>{};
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
        QTest::newRow("PageUp over the top") << 95 << int(Qt::Key_PageUp) << QList<int>{85};
        QTest::newRow("PageUp across 180") << -175 << int(Qt::Key_PageUp) << QList<int>{175};
        QTest::newRow("PageDown across 180") << 175 << int(Qt::Key_PageDown) << QList<int>{-175};
        QTest::newRow("PageUp stops at the maximum stop")
            << -40 << int(Qt::Key_PageUp) << QList<int>{-45};
        QTest::newRow("PageDown stops at the minimum stop")
            << -140 << int(Qt::Key_PageDown) << QList<int>{-135};
        QTest::newRow("PageUp at the maximum stop") << -45 << int(Qt::Key_PageUp) << QList<int>{};
        QTest::newRow("PageDown at the minimum stop")
            << -135 << int(Qt::Key_PageDown) << QList<int>{};
        QTest::newRow("PageUp in the dead zone") << -90 << int(Qt::Key_PageUp) << QList<int>{-100};
        QTest::newRow("Home") << 0 << int(Qt::Key_Home) << QList<int>{-135};
        QTest::newRow("End") << 0 << int(Qt::Key_End) << QList<int>{-45};
        QTest::newRow("End from the dead zone") << -90 << int(Qt::Key_End) << QList<int>{-45};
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

    void pressPointsAtTheMouse_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<int>("angle");
        QTest::newRow("above") << QPoint(50, 10) << 90;
        QTest::newRow("right") << QPoint(90, 50) << 0;
        QTest::newRow("below") << QPoint(50, 90) << -90;
        QTest::newRow("left") << QPoint(10, 50) << 180;
        QTest::newRow("minimum stop") << QPoint(20, 80) << -135;
        QTest::newRow("maximum stop") << QPoint(80, 80) << -45;
        QTest::newRow("rounded to a whole degree") << QPoint(90, 49) << 1; // 1.43 degrees
    }
    void pressPointsAtTheMouse()
    {
        QFETCH(QPoint, position);
        QFETCH(int, angle);
        ArcDial dial;
        showAt100(dial);
        dial.setAngle(30);
        QSignalSpy spy(&dial, &ArcDial::angleChanged);
        QTest::mousePress(&dial, Qt::LeftButton, {}, position);
        QCOMPARE(emittedAngles(spy), QList<int>{angle});
        QTest::mouseRelease(&dial, Qt::LeftButton, {}, position);
    }

    void dragSignalsOncePerWholeDegreeChange()
    {
        ArcDial dial;
        showAt100(dial);
        dial.setAngle(30);
        QSignalSpy spy(&dial, &ArcDial::angleChanged);
        QTest::mousePress(&dial, Qt::LeftButton, {}, QPoint(90, 50)); // 0
        QTest::mouseMove(&dial, QPoint(70, 50));                      // still 0
        QTest::mouseMove(&dial, QPoint(90, 49));                      // 1.43 -> 1
        QTest::mouseMove(&dial, QPoint(90, 48));                      // 2.86 -> 3
        QTest::mouseMove(&dial, QPoint(60, 47));                      // 16.70 -> 17
        QTest::mouseMove(&dial, QPoint(70, 44));                      // 16.70 again
        QTest::mouseRelease(&dial, Qt::LeftButton, {}, QPoint(70, 44));
        dial.setMouseTracking(true); // hovering must not turn the dial, even when tracked
        QTest::mouseMove(&dial, QPoint(50, 10));
        QCOMPARE(emittedAngles(spy), (QList<int>{0, 1, 3, 17}));
        QCOMPARE(dial.angle(), 17);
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
        const QRgb top = dial.grab().toImage().pixel(50, 10);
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
        QTest::newRow("a fraction rounds") << true << QVariant(-44.6) << QList<int>{-45};
        QTest::newRow("wraps like setAngle") << true << QVariant(370) << QList<int>{10};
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
        QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()),
                 enabled);

        QSignalSpy spy(&control, &Switch::toggled);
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
                QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(10, 11));
            }
            states << control.isChecked();
        }
        QList<bool> emitted;
        for (const QList<QVariant>& arguments : spy) {
            emitted << arguments.at(0).toBool();
        }
        QCOMPARE(emitted, toggled);
        QCOMPARE(states, enabled ? (QList<bool>{true, false}) : (QList<bool>{false, false}));
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
