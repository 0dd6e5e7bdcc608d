#pragma once
// Legibility of drawn colours: the contrast ratio of two colours by their relative luminance
// (1:1 to 21:1; text needs 4.5:1), and the ink, black or white, that reads best on a fixed
// background. Any thread.

#include <QColor>

namespace controls {

double RelativeLuminance(const QColor &colour);
double ContrastRatio(const QColor &a, const QColor &b);
// Black or white, whichever stands out more on background.
QColor ReadableInk(const QColor &background);

} // namespace controls
