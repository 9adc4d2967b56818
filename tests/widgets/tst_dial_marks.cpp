// The dial's marks: a value the pedal does not hold, and a value the dial kept where a preset, a
// paste or a restore asked for another. Each follows its calls and shows in every look.

#include "widgets/ArcDial.h"
#include "widgets/ReadableText.h"

#include "preferences/Looks.h"

#include <QTest>

using namespace gravoc;

namespace {

// One row a look.
void lookRows()
{
    QTest::addColumn<int>("look");
    for (int look = 0; look < LookMenuItemCount; ++look)
        QTest::addRow("look %d", look) << look;
}

// A window of 60 px in a look, holding one dial of 40 px at (10, 10).
struct DialInLook {
    QWidget window;
    ArcDial* dial = new ArcDial(&window);

    explicit DialInLook(int look)
    {
        window.setStyleSheet(lookStyleSheet(lookResourceName(look)).value_or(QString()));
        dial->setGeometry(10, 10, 40, 40);
        window.resize(60, 60);
    }
};

} // namespace

class TestDialMarks : public QObject {
    Q_OBJECT

private slots:
    // The mark of a value the pedal does not hold follows the calls: the state, the tooltip and
    // the accessible description carry the detail while it is set, and the drawing changes.
    void offPedalMarkFollowsTheCalls()
    {
        ArcDial dial;
        dial.resize(40, 40);
        dial.setAccessibleName(QStringLiteral("Input Level"));
        dial.setReadout(QStringLiteral("700"));
        dial.setHint(QStringLiteral("Turns the input."));
        dial.setAngle(90);
        const QImage plain = dial.grab().toImage();
        const QString plainTip = dial.toolTip();
        QVERIFY(!dial.isOffPedal());

        const QString detail = QStringLiteral("here 700, the pedal has 0");
        dial.setOffPedal(detail);
        QVERIFY(dial.isOffPedal());
        QCOMPARE(dial.offPedalDetail(), detail);
        QVERIFY2(dial.toolTip().contains(detail), qPrintable(dial.toolTip()));
        QVERIFY(dial.toolTip().contains(QStringLiteral("Input Level: 700")));
        QVERIFY(dial.toolTip().contains(QStringLiteral("Turns the input.")));
        QVERIFY(dial.accessibleDescription().startsWith(QStringLiteral("700")));
        QVERIFY(dial.accessibleDescription().contains(detail));
        QVERIFY(dial.grab().toImage() != plain);

        // Another detail replaces the first; a new readout keeps the mark.
        const QString other = QStringLiteral("here 701, the pedal has 0");
        dial.setOffPedal(other);
        dial.setReadout(QStringLiteral("701"));
        QVERIFY(dial.toolTip().contains(other));
        QVERIFY(!dial.toolTip().contains(detail));
        QVERIFY(dial.accessibleDescription().contains(other));

        dial.setReadout(QStringLiteral("700"));
        dial.clearOffPedal();
        QVERIFY(!dial.isOffPedal());
        QCOMPARE(dial.toolTip(), plainTip);
        QCOMPARE(dial.accessibleDescription(), QStringLiteral("700"));
        QCOMPARE(dial.grab().toImage(), plain);
        dial.clearOffPedal(); // twice is harmless
        QVERIFY(!dial.isOffPedal());
    }

    // In every look, the mark closes the gap at the bottom of the dial, which is otherwise left
    // empty, so that it shows even on a dial at its minimum.
    void offPedalMarkShowsInEveryLook_data() { lookRows(); }
    void offPedalMarkShowsInEveryLook()
    {
        QFETCH(int, look);
        DialInLook in(look);
        QVERIFY(!in.window.styleSheet().isEmpty());
        QWidget& window = in.window;
        ArcDial* dial = in.dial;
        dial->setReadout(QStringLiteral("0"));
        dial->setAngle(ArcDial::MinimumStop);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The gap at the bottom of the dial, between the stops.
        const QRect gap(10 + 16, 10 + 36, 8, 4);
        const auto gapPixelsUnlike = [&](const QImage& image, QRgb background) {
            int n = 0;
            for (int y = gap.top(); y <= gap.bottom(); ++y) {
                for (int x = gap.left(); x <= gap.right(); ++x)
                    n += image.pixel(x, y) != background ? 1 : 0;
            }
            return n;
        };
        const QImage plain = window.grab().toImage();
        const QRgb background = plain.pixel(2, 2);
        QCOMPARE(gapPixelsUnlike(plain, background), 0);
        dial->setOffPedal(QStringLiteral("here 0, the pedal has 700"));
        const QImage marked = window.grab().toImage();
        QVERIFY2(gapPixelsUnlike(marked, background) >= 6,
                 qPrintable(QString::number(gapPixelsUnlike(marked, background))));
    }

    // The mark of a value not taken follows the calls: the state, the tooltip and the accessible
    // description carry its words while it is set, and the drawing changes only in the corner.
    void notTakenMarkFollowsTheCalls()
    {
        ArcDial dial;
        dial.resize(40, 40);
        dial.setAccessibleName(QStringLiteral("Dry"));
        dial.setReadout(QStringLiteral("512"));
        dial.setAngle(90);
        const QImage plain = dial.grab().toImage();
        const QString plainTip = dial.toolTip();
        QVERIFY(!dial.isNotTaken());

        const QString why = QStringLiteral("Not taken (locked): tick Enable All Parameters.");
        dial.setNotTaken(why);
        QVERIFY(dial.isNotTaken());
        QCOMPARE(dial.notTakenDetail(), why);
        QVERIFY2(dial.toolTip().contains(QStringLiteral("Not taken (locked)")),
                 qPrintable(dial.toolTip()));
        QVERIFY(dial.toolTip().contains(QStringLiteral("Dry: 512")));
        QCOMPARE(dial.accessibleDescription(), QStringLiteral("512, ") + why);
        const QImage marked = dial.grab().toImage();
        QVERIFY(marked != plain);
        // Only the top right corner, outside the ring, is drawn over.
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (marked.pixel(x, y) != plain.pixel(x, y))
                    QVERIFY2(x >= 26 && y <= 13, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // Both marks at once: each says its own.
        dial.setOffPedal(QStringLiteral("here 512, the pedal has 0"));
        QVERIFY(dial.toolTip().contains(QStringLiteral("Not on the pedal")));
        QVERIFY(dial.toolTip().contains(QStringLiteral("Not taken (locked)")));
        dial.clearOffPedal();

        dial.clearNotTaken();
        QVERIFY(!dial.isNotTaken());
        QCOMPARE(dial.toolTip(), plainTip);
        QCOMPARE(dial.accessibleDescription(), QStringLiteral("512"));
        QCOMPARE(dial.grab().toImage(), plain);
    }

    // In every look the flag shows: its colour stands at 3:1 or more against the window, as a
    // mark that is not text must, over a corner the dial otherwise leaves empty.
    void notTakenMarkShowsInEveryLook_data() { lookRows(); }
    void notTakenMarkShowsInEveryLook()
    {
        QFETCH(int, look);
        DialInLook in(look);
        QVERIFY(!in.window.styleSheet().isEmpty());
        QWidget& window = in.window;
        ArcDial* dial = in.dial;
        dial->setReadout(QStringLiteral("512"));
        dial->setAngle(-45);     // the covered arc reaches past the corner
        dial->setEnabled(false); // locked, as Dry is
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The corner's tip, outside the ring and its covered arc.
        const QRect corner(10 + 34, 10, 6, 6);
        const auto standingOut = [&](const QImage& image, const QColor& background) {
            int n = 0;
            for (int y = corner.top(); y <= corner.bottom(); ++y) {
                for (int x = corner.left(); x <= corner.right(); ++x)
                    n += contrastRatio(QColor(image.pixel(x, y)), background) >= 3.0 ? 1 : 0;
            }
            return n;
        };
        const QImage plain = window.grab().toImage();
        const QColor background(plain.pixel(2, 2));
        QCOMPARE(standingOut(plain, background), 0);
        dial->setNotTaken(QStringLiteral("Not taken (locked)"));
        QVERIFY(contrastRatio(dial->notTakenColour(), background) >= 3.0);
        const QImage marked = window.grab().toImage();
        QVERIFY2(standingOut(marked, background) >= 10,
                 qPrintable(QString::number(standingOut(marked, background))));
    }
};

QTEST_MAIN(TestDialMarks)
#include "tst_dial_marks.moc"
