// The value inside a dial, read from the settings window as it is drawn in each look of the Look
// menu: a dial that cannot be turned (locked, display-only) shows its value dimmed, but never
// below 4.5:1 against the window behind it.

#include "SettingsSession.h"
#include "preferences/Looks.h"

#include <QApplication>
#include <QImage>

#include <cmath>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// Relative luminance and contrast ratio as web accessibility defines them (sRGB).
double luminance(QRgb c)
{
    const auto channel = [](int v8) {
        const double v = v8 / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

struct Measured {
    QRgb background = 0;
    QRgb text = 0;
    int textPixels = 0; // pixels of the middle that are not the background
    double ratio = 1.0;
};

// Reads the dial as the window shows it: the background is the colour of the dial's corner,
// outside its ring; the text is the pixel of the middle, inside the pointer's reach, that
// stands out most from it.
Measured measure(TformFXsettings& window, ArcDial* dial)
{
    const QImage shot = window.grab(QRect(dial->mapTo(&window, QPoint(0, 0)), dial->size()))
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    Measured m;
    m.background = shot.pixel(1, 1);
    const double side = qMin(shot.width(), shot.height());
    const double thickness = qMax(2.0, side / 10.0);
    const double middle = side / 2.0 - 2.0 * thickness - qMax(1.5, thickness / 2.0) - 1.0;
    const QPointF centre(shot.width() / 2.0, shot.height() / 2.0);
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) > middle)
                continue;
            const QRgb p = shot.pixel(x, y);
            if (p == m.background)
                continue;
            ++m.textPixels;
            const double r = contrast(p, m.background);
            if (r > m.ratio) {
                m.ratio = r;
                m.text = p;
            }
        }
    }
    return m;
}

} // namespace

class TestDialContrast : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    void valuesReadInEveryLook_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("dial");
        QTest::addColumn<bool>("turnable");
        QTest::addColumn<bool>("raw");
        for (int look = 0; look < LookMenuItemCount; ++look) {
            QTest::addRow("look %d, locked", look) << look << "dialDry" << false << false;
            QTest::addRow("look %d, display-only", look) << look << "dialLowPass" << false << false;
            // A value out of the player's units is shown raw, in the smallest digits.
            QTest::addRow("look %d, display-only, raw", look)
                << look << "dialLowPass" << false << true;
            QTest::addRow("look %d, turnable", look) << look << "dialInputLevel" << true << false;
        }
    }
    void valuesReadInEveryLook()
    {
        QFETCH(int, look);
        QFETCH(QString, dial);
        QFETCH(bool, turnable);
        QFETCH(bool, raw);
        Session t;
        // Values of two and three digits (12 steps, level 512), so that the middle holds strokes
        // of every direction.
        PedalState& pedal = t.pedal().state();
        for (int p = 0; p < ParameterCount; ++p) {
            const ValueForm form = ParameterSet::info(p).form;
            pedal.valueByAddress[pedal.parameterAddresses[std::size_t(p)]] =
                raw                        ? 0x00400000
                : form == ValueForm::Steps ? 12
                                           : 512u << 13;
        }
        t.request();
        qApp->setStyleSheet(lookStyleSheet(lookResourceName(look)).value());
        TformFXsettings& window = t.s();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ArcDial* d = dialNamed(window, dial);
        QVERIFY(d);
        QCOMPARE(d->isEnabled(), turnable);
        QCOMPARE(d->isDisplayOnly(), dial == QLatin1String("dialLowPass"));
        QVERIFY2(d->readout().size() >= 2, qPrintable(d->readout()));
        QCOMPARE(d->readout().size() == 8, raw);

        const Measured m = measure(window, d);
        const QString figures =
            QStringLiteral("look %1 %2 \"%3\": text %4 on %5, %6:1 (drawn in %7)")
                .arg(look)
                .arg(dial, d->readout(), QColor(m.text).name(), QColor(m.background).name())
                .arg(m.ratio, 0, 'f', 2)
                .arg(d->readoutColour().name());
        qInfo("%s", qPrintable(figures));
        QVERIFY2(m.textPixels >= 20, qPrintable(figures));
        QVERIFY2(m.ratio >= 4.5, qPrintable(figures));
        // The background read is the one the dial computes its colour against.
        QCOMPARE(QColor(m.background).name(), d->backdropColour().name());
        // A dial that cannot be turned still reads apart from one that can: its value is dimmer,
        // unless the look's dimmed colour already reads.
        if (!turnable) {
            const QColor full = d->palette().color(QPalette::Active, QPalette::WindowText);
            QVERIFY2(contrast(d->readoutColour().rgb(), m.background) <=
                         contrast(full.rgb(), m.background) + 0.01,
                     qPrintable(figures));
        }
    }
};

QTEST_MAIN(TestDialContrast)
#include "tst_dial_contrast.moc"
