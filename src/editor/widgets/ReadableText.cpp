/*
 * Measures and adjusts colours for contrast. contrastRatio compares the sRGB relative luminance of
 * two colours. shownContrast draws the text onto its background and keeps the highest ratio of any
 * pixel the text changed. readableTextColour and contrastingColour return the wanted colour when
 * it already reaches the ratio; otherwise they halve the interval along a mix towards another
 * colour. The text path redraws the text at each step, while the mark path compares plain colours.
 */
#include "widgets/ReadableText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace gravoc {

namespace {

// Each channel is turned from sRGB into linear light before weighting, so white gives 1 and black
// 0.
double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double share)
{
    const auto channel = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(float(channel(from.redF(), to.redF())),
                            float(channel(from.greenF(), to.greenF())),
                            float(channel(from.blueF(), to.blueF())));
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black, and max over min keeps the ratio at least
    // 1: black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double shownContrast(const QString& text, const QFont& font, QPointF origin, const QColor& colour,
                     const QColor& background)
{
    // Empty text draws no pixel, so it reports the lowest ratio.
    if (text.isEmpty())
        return 1.0;
    // Drawn as the widget draws it, on an opaque image of the background: the same engine, the
    // same glyphs and the same place within a pixel.
    const QFontMetricsF metrics(font);
    // Only the fraction of the origin is kept: an x of 10.25 draws at 2.25, on the same sub-pixel
    // offset the widget uses.
    const QPointF within(origin.x() - std::floor(origin.x()), origin.y() - std::floor(origin.y()));
    // A two-pixel margin on each side keeps antialiased edges that spill past the advance inside
    // the image.
    const QSize size(int(std::ceil(metrics.horizontalAdvance(text))) + 4,
                     int(std::ceil(metrics.height())) + 4);
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPointF(2.0 + within.x(), 2.0 + std::ceil(metrics.ascent()) + within.y()),
                         text);
    }
    double most = 1.0;
    // RGB32 pixels hold an opaque alpha, so the background is compared with its alpha forced
    // opaque.
    const QRgb behind = background.rgb() | 0xff000000u;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != behind)
                most = std::max(most, contrastRatio(QColor(line[x]), background));
        }
    }
    return most;
}

QColor readableTextColour(const QString& text, const QFont& font, QPointF origin,
                          const QColor& wanted, const QColor& towards, const QColor& background,
                          double leastContrast)
{
    const auto reads = [&](const QColor& c) {
        return shownContrast(text, font, origin, c, background) >= leastContrast;
    };
    if (reads(wanted))
        return wanted;
    const QColor extreme =
        contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background)
            ? QColor(Qt::black)
            : QColor(Qt::white);
    // The second leg starts at towards, and either leg is searched only when its end reads; when
    // neither end reads, extreme is returned.
    for (const auto& [from, to] : {std::pair{wanted, towards}, std::pair{towards, extreme}}) {
        if (!reads(to))
            continue;
        // The least share of the way that reads, to within a 64th.
        double low = 0.0;
        double high = 1.0;
        // Six halvings narrow the share to a 64th; high always holds a share that read or the end,
        // so the result errs towards more contrast.
        for (int halving = 0; halving < 6; ++halving) {
            const double middle = (low + high) / 2.0;
            (reads(mixed(from, to, middle)) ? high : low) = middle;
        }
        return mixed(from, to, high);
    }
    return extreme;
}

QColor contrastingColour(const QColor& wanted, const QColor& background, double leastContrast)
{
    if (contrastRatio(wanted, background) >= leastContrast)
        return wanted;
    const QColor extreme =
        contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background)
            ? QColor(Qt::black)
            : QColor(Qt::white);
    double low = 0.0;
    double high = 1.0;
    // Eight halvings narrow the share to a 256th; when no mix reads, high stays 1 and extreme
    // itself is returned.
    for (int halving = 0; halving < 8; ++halving) {
        const double middle = (low + high) / 2.0;
        (contrastRatio(mixed(wanted, extreme, middle), background) >= leastContrast ? high : low) =
            middle;
    }
    return mixed(wanted, extreme, high);
}

} // namespace gravoc
