#pragma once
// Contrast measured on what a page really shows: the ground of a region is its median pixel by
// luminance (the colour most of it shows, the middle of a gradient), its ink the pixel that
// stands out most from that ground. A text or an icon reads when ink and ground reach 4.5:1.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRect>

namespace pagetest {

double contrast(QRgb a, QRgb b);
QRgb ground(const QImage &picture, const QRect &region);
// The contrast of the region's ink against its ground.
double inkContrast(const QImage &picture, const QRect &region);
// The same against a ground taken elsewhere (the row an icon stands in).
double inkContrast(const QImage &picture, const QRect &region, QRgb groundColour);
// The contrast of an icon's most distinct pixel against the ground it is drawn on.
double iconContrast(const QIcon &icon, int pixelSize, QRgb groundColour);

} // namespace pagetest
