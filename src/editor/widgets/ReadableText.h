#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

namespace gravoc {

// Contrast ratio of two colours as web accessibility defines it (relative luminance in sRGB):
// 1 for the same colour, 21 for black on white.
double contrastRatio(const QColor& a, const QColor& b);

// How a text shows on a background: its pixel that stands out most from the background, as the
// text is drawn antialiased in that font at that fraction of a pixel. A small text has no stroke
// that covers a whole pixel, so it shows at less contrast than its colour has.
double shownContrast(const QString& text, const QFont& font, QPointF origin, const QColor& colour,
                     const QColor& background);

// The colour a text is drawn in so that it shows at least at leastContrast on background: wanted
// when it does; else the first colour on the way from wanted to towards that does, and on from
// there to black or white should even towards not do.
QColor readableTextColour(const QString& text, const QFont& font, QPointF origin,
                          const QColor& wanted, const QColor& towards, const QColor& background,
                          double leastContrast);

// A colour for a mark (not text) that shows at least at leastContrast on background: wanted when
// it does, else the first on the way from wanted to black or white, whichever stands out more.
QColor contrastingColour(const QColor& wanted, const QColor& background, double leastContrast);

} // namespace gravoc
