// The dials as a player reads them: the readout of each dial in the player's units, the typed
// value of an editable dial, and the display-only dials told apart from the editable ones.

#include "SettingsSession.h"
#include "parameters/PlayerValues.h"
#include "widgets/ArcDial.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// The levels of the live messages sent for one parameter address, in order.
QList<int> sentLevels(const QStringList& sent, quint16 address)
{
    QList<int> levels;
    const QString head = QStringLiteral("01") + hexNumber(address, 4);
    for (const QString& m : sent) {
        if (m.startsWith(head))
            levels << int(m.mid(6).toUInt(nullptr, 16) >> 13);
    }
    return levels;
}

QLineEdit* valueEntry(TformFXsettings& s)
{
    return s.findChild<QLineEdit*>(QStringLiteral("valueEntry"));
}

} // namespace

class TestDialReadouts : public QObject {
    Q_OBJECT

private slots:
    void aTurnedDialReadsItsLevel_data()
    {
        QTest::addColumn<QString>("dial");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QString>("readout");
        QTest::newRow("input level at the minimum stop") << "dialInputLevel" << -135 << "0";
        QTest::newRow("input level at the top") << "dialInputLevel" << 90 << "510";
        QTest::newRow("input level at the maximum stop") << "dialInputLevel" << -45 << "1023";
        QTest::newRow("wave clip at the maximum stop") << "dialClipWave" << -45 << "1023";
        QTest::newRow("wave II level, dead zone snapped to the minimum")
            << "dialWave2Level" << -100 << "0";
    }
    void aTurnedDialReadsItsLevel()
    {
        QFETCH(QString, dial);
        QFETCH(int, angle);
        QFETCH(QString, readout);
        Session t;
        ArcDial* d = dialNamed(t.s(), dial);
        d->setAngle(ArcDial::MinimumStop + 1); // away from the row's angle first
        d->turnTo(angle);
        QCOMPARE(d->readout(), readout);
        // A screen reader reads the name, then the value.
        QCOMPARE(d->accessibleDescription(), readout);
        QVERIFY(d->toolTip().contains(d->accessibleName() + QStringLiteral(": ") + readout));
    }

    void aRequestSetsTheReadouts_data()
    {
        QTest::addColumn<QString>("dial");
        QTest::addColumn<quint16>("address");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("readout");
        QTest::newRow("dry at its top level")
            << "dialDry" << quint16(0x000B) << 0x7FE000u << "1023";
        QTest::newRow("input level between dial positions")
            << "dialInputLevel" << quint16(0x000A) << 0x6A8000u << "852";
        QTest::newRow("low pass at 0") << "dialLowPass" << quint16(0x0098) << 0u << "0";
        QTest::newRow("low pass at its middle") << "dialLowPass" << quint16(0x0098) << 12u << "12";
        QTest::newRow("low pass at its top") << "dialLowPass" << quint16(0x0098) << 24u << "24";
        QTest::newRow("attack at its top, shown reversed")
            << "dialAttack" << quint16(0x0097) << 12u << "12";
    }
    void aRequestSetsTheReadouts()
    {
        QFETCH(QString, dial);
        QFETCH(quint16, address);
        QFETCH(quint32, value);
        QFETCH(QString, readout);
        Session t;
        t.pedal().state().valueByAddress[address] = value;
        t.request();
        QCOMPARE(dialNamed(t.s(), dial)->readout(), readout);
    }

    void aTypedValueIsCheckedSetAndSent_data()
    {
        QTest::addColumn<QString>("dial");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent"); // empty: refused, nothing sent
        QTest::addColumn<QString>("readout");
        QTest::newRow("a level") << "dialInputLevel"
                                 << "700"
                                 << "01000A00578000"
                                 << "700";
        QTest::newRow("with spaces") << "dialClipWave"
                                     << " 0 "
                                     << "01010500000000"
                                     << "0";
        QTest::newRow("the top") << "dialWave2Level"
                                 << "1023"
                                 << "010091007FE000"
                                 << "1023";
        QTest::newRow("past the top") << "dialInputLevel"
                                      << "1024"
                                      << ""
                                      << "0";
        QTest::newRow("below 0") << "dialInputLevel"
                                 << "-1"
                                 << ""
                                 << "0";
        QTest::newRow("not a number") << "dialInputLevel"
                                      << "loud"
                                      << ""
                                      << "0";
        QTest::newRow("a display-only dial") << "dialLowPass"
                                             << "3"
                                             << ""
                                             << "0";
        QTest::newRow("a locked dial") << "dialDry"
                                       << "3"
                                       << ""
                                       << "0";
    }
    void aTypedValueIsCheckedSetAndSent()
    {
        QFETCH(QString, dial);
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QFETCH(QString, readout);
        Session t;
        ArcDial* d = dialNamed(t.s(), dial);
        const int angleBefore = d->angle();
        QString why;
        QCOMPARE(t.s().enterDialValue(d, text, &why), !sent.isEmpty());
        QCOMPARE(t.sent(), sent.isEmpty() ? QStringList() : QStringList{sent});
        QCOMPARE(d->readout(), readout);
        if (sent.isEmpty()) {
            QCOMPARE(d->angle(), angleBefore);
        } else {
            // The parameter keeps the typed value, not the dial angle's approximation of it.
            const int index = parameterIndexByName(d->accessibleName()).value();
            QCOMPARE(hexNumber(t.e.parameters.value(index), 8), sent.right(8));
            QCOMPARE(d->angle(), ValueToDialAngle(t.e.parameters.value(index), 1024, false));
        }
        if (dial == QLatin1String("dialInputLevel") && sent.isEmpty())
            QVERIFY2(why.contains(QStringLiteral("0 to 1023")), qPrintable(why));
    }

    void theEntryOpensOnADoubleClickOrEnter()
    {
        Session t;
        t.s().show();
        ArcDial* d = t.s().dialInputLevel;
        const auto entry = [&] {
            return t.s().findChild<QLineEdit*>(QStringLiteral("valueEntry"));
        };

        QTest::mouseDClick(d, Qt::LeftButton, {}, d->rect().center());
        QVERIFY(t.sent().isEmpty()); // the double-click's first press turns nothing
        QVERIFY(entry() && entry()->isVisible());
        QTest::keyClick(entry(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(entry(), QStringLiteral("2000"));
        QTest::keyClick(entry(), Qt::Key_Return); // refused: the entry stays open
        QVERIFY(entry() && entry()->isVisible());
        QVERIFY(t.sent().isEmpty());
        QTest::keyClick(entry(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(entry(), QStringLiteral("256"));
        QTest::keyClick(entry(), Qt::Key_Return);
        QCOMPARE(t.sent(), QStringList{"01000A00200000"});
        QTRY_VERIFY(!entry());

        d->setFocus();
        QTest::keyClick(d, Qt::Key_Return);
        QVERIFY(entry() && entry()->isVisible());
        QTest::keyClicks(entry(), QStringLiteral("9"));
        QTest::keyClick(entry(), Qt::Key_Escape);
        QTRY_VERIFY(!entry());
        QVERIFY(t.sent().isEmpty());
        QCOMPARE(d->readout(), QStringLiteral("256"));
    }

    // Asking for a typed value sends nothing: a double-click anywhere on a dial, the top and
    // the gap at the bottom included, opens the entry with the pedal and the dial as they were,
    // and Escape closes it with them still so. A typed value then sends that value alone.
    void aDoubleClickAndEscapeSendNothing_data()
    {
        QTest::addColumn<QString>("dial");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("typed"); // empty: Escape
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("wave II level, at the top, Escape")
            << "dialWave2Level" << int(ArcDial::MinimumStop) << QPoint(20, 3) << QString()
            << QStringList{};
        QTest::newRow("wave II level at 510, in the gap, Escape")
            << "dialWave2Level" << 90 << QPoint(20, 38) << QString() << QStringList{};
        QTest::newRow("input level at 1023, on the left, Escape")
            << "dialInputLevel" << int(ArcDial::MaximumStop) << QPoint(2, 20) << QString()
            << QStringList{};
        QTest::newRow("wave II level, at the top, 700 typed")
            << "dialWave2Level" << int(ArcDial::MinimumStop) << QPoint(20, 3) << "700"
            << QStringList{"01009100578000"};
    }
    void aDoubleClickAndEscapeSendNothing()
    {
        QFETCH(QString, dial);
        QFETCH(int, angle);
        QFETCH(QPoint, at);
        QFETCH(QString, typed);
        QFETCH(QStringList, sent);
        Session t;
        t.s().show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.s()));
        ArcDial* d = dialNamed(t.s(), dial);
        d->setAngle(angle);
        t.sent();
        const int index = parameterIndexByName(d->accessibleName()).value();
        const std::uint32_t value = t.e.parameters.value(index);
        const QString readout = d->readout();

        QTest::mouseDClick(d, Qt::LeftButton, {}, at);
        QCOMPARE(t.sent(), QStringList{});
        QVERIFY(valueEntry(t.s()) && valueEntry(t.s())->isVisible());
        QCOMPARE(valueEntry(t.s())->text(), readout);
        if (typed.isEmpty()) {
            QTest::keyClick(valueEntry(t.s()), Qt::Key_Escape);
        } else {
            QTest::keyClicks(valueEntry(t.s()), typed);
            QTest::keyClick(valueEntry(t.s()), Qt::Key_Return);
        }
        QTRY_VERIFY(!valueEntry(t.s()));
        QCOMPARE(t.sent(), sent);
        if (typed.isEmpty()) {
            QCOMPARE(d->angle(), angle);
            QCOMPARE(d->readout(), readout);
            QCOMPARE(t.e.parameters.value(index), value);
        } else {
            QCOMPARE(d->readout(), typed);
        }
    }

    // A drag turns a level one way only and stops at the stop it heads for: however far it goes,
    // it never jumps over the gap to the other end, and once at a stop it sends no more.
    void aDragNeverJumpsTheGap_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("from"); // the level at that angle
        QTest::addColumn<int>("down"); // pixels the mouse moves down in all, in steps of 10
        QTest::addColumn<int>("last"); // the level of the last message; -1: none is sent
        QTest::newRow("down from 510") << 90 << 510 << 300 << 0;
        QTest::newRow("up from 510") << 90 << 510 << -300 << 1023;
        QTest::newRow("down from 0") << int(ArcDial::MinimumStop) << 0 << 300 << -1;
        QTest::newRow("up from 1023") << int(ArcDial::MaximumStop) << 1023 << -300 << -1;
        // Forty degrees counter-clockwise of the top: the dial at 130.
        QTest::newRow("a little down from 510") << 90 << 510 << 20 << 357;
    }
    void aDragNeverJumpsTheGap()
    {
        QFETCH(int, angle);
        QFETCH(int, from);
        QFETCH(int, down);
        QFETCH(int, last);
        Session t;
        t.s().show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.s()));
        ArcDial* d = t.s().dialWave2Level;
        d->setAngle(angle);
        t.sent();
        QCOMPARE(d->readout(), QString::number(from));
        const QPoint press(20, 3); // near the top, where a press once set the middle level
        const QPoint origin = press + QPoint(0, QApplication::startDragDistance());
        QTest::mousePress(d, Qt::LeftButton, {}, press);
        QTest::mouseMove(d, origin); // the drag starts here
        QCOMPARE(t.sent(), QStringList{});
        const int step = down > 0 ? 10 : -10;
        for (int y = step; std::abs(y) <= std::abs(down); y += step)
            QTest::mouseMove(d, origin + QPoint(0, y));
        QTest::mouseRelease(d, Qt::LeftButton, {}, origin + QPoint(0, down));
        const QList<int> levels = sentLevels(t.sent(), 0x0091);
        QCOMPARE(levels.value(levels.size() - 1, -1), last);
        int previous = from;
        for (int level : levels) {
            // Each step moves the way the mouse went, by no more than ten pixels' worth.
            QVERIFY2(down > 0 ? level < previous : level > previous,
                     qPrintable(QStringLiteral("%1 after %2").arg(level).arg(previous)));
            QVERIFY2(std::abs(level - previous) < 100,
                     qPrintable(QStringLiteral("%1 after %2").arg(level).arg(previous)));
            previous = level;
        }
    }

    // The dry, sub mix and two octave dials are locked until Settings > "Enable All
    // Parameters" is ticked: the tooltip says so and where to unlock them, a double-click or
    // a typed value does nothing. Ticked, they say how to turn and type them like the others.
    void lockedDialsSayHowToUnlockThem_data()
    {
        QTest::addColumn<QString>("dial");
        QTest::newRow("dry") << "dialDry";
        QTest::newRow("sub mix") << "dialSubMix";
        QTest::newRow("-1 oct") << "dialMinus1Oct";
        QTest::newRow("-2 oct") << "dialMinus2Oct";
    }
    void lockedDialsSayHowToUnlockThem()
    {
        QFETCH(QString, dial);
        Session t;
        t.s().show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.s()));
        ArcDial* d = dialNamed(t.s(), dial);
        const QString unlock = QStringLiteral("Settings > \"Enable All Parameters\"");
        QVERIFY(t.s().isLocked(d));
        QVERIFY2(d->hint().contains(QStringLiteral("Locked")) && d->hint().contains(unlock),
                 qPrintable(d->hint()));
        QVERIFY(!d->hint().contains(QStringLiteral("double-click"), Qt::CaseInsensitive));
        QVERIFY(d->toolTip().contains(QStringLiteral("Enable All Parameters")));
        QTest::mouseDClick(d, Qt::LeftButton, {}, d->rect().center());
        QVERIFY(!valueEntry(t.s()));
        QVERIFY(!t.s().enterDialValue(d, QStringLiteral("3")));
        QCOMPARE(t.sent(), QStringList{});

        t.e.main().ui().menuEnableAllParameters->trigger();
        QVERIFY(!t.s().isLocked(d));
        QVERIFY(d->isEnabled());
        QVERIFY(!d->hint().contains(QStringLiteral("Locked")));
        QVERIFY(d->hint().contains(QStringLiteral("double-click or press Enter to type a value")));
        QTest::mouseDClick(d, Qt::LeftButton, {}, d->rect().center());
        QVERIFY(valueEntry(t.s()) && valueEntry(t.s())->isVisible());
        QCOMPARE(t.sent(), QStringList{});
        QTest::keyClick(valueEntry(t.s()), Qt::Key_Escape);
        QTRY_VERIFY(!valueEntry(t.s()));

        t.e.main().ui().menuEnableAllParameters->trigger(); // locked again
        QVERIFY(t.s().isLocked(d));
        QVERIFY(d->hint().contains(unlock));
    }

    void displayOnlyDialsAreToldApart()
    {
        Session t;
        QStringList displayOnly;
        for (ArcDial* d : t.s().findChildren<ArcDial*>()) {
            if (d->isDisplayOnly())
                displayOnly << d->objectName();
        }
        displayOnly.sort();
        QCOMPARE(displayOnly,
                 QStringList({"dialAttack", "dialHighPass", "dialLowPass", "dialRange"}));
        // Drawn apart: the same angle, enabled alike, paints differently.
        ArcDial a, b;
        for (ArcDial* d : {&a, &b}) {
            d->resize(40, 40);
            d->setAngle(90);
        }
        b.setDisplayOnly(true);
        QVERIFY(a.grab().toImage() != b.grab().toImage());
    }
};

QTEST_MAIN(TestDialReadouts)
#include "tst_dial_readouts.moc"
