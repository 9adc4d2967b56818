// The dials as a player reads them: the readout of each dial in the player's units, the typed
// value of an editable dial, and the display-only dials told apart from the editable ones.

#include "SettingsSession.h"
#include "parameters/PlayerValues.h"
#include "widgets/ArcDial.h"

#include <QLineEdit>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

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
        t.sent(); // the press of the double-click turns the dial like any click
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
