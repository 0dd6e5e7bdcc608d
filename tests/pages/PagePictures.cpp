/*
 * Measures how strongly text and icons stand out in rendered pictures, as contrast ratios from 1
 * to 21. Colours become relative luminances, and a region's median pixel serves as its background
 * unless the caller supplies one. The strongest single pixel decides the result, so one stray
 * pixel can raise it.
 */
#include "pages/PagePictures.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pagetest {
namespace {

double luminance(QRgb colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

} // namespace

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero: black on white gives 1.05 / 0.05 = 21, equal colours
    // give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb ground(const QImage &picture, const QRect &region)
{
    std::vector<QRgb> pixels;
    const QRect inside = region & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            pixels.push_back(picture.pixel(x, y));
    if (pixels.empty())
        return 0;
    // The median is a background pixel only while ink covers less than half the region; of four
    // pixels, index 2 is taken.
    auto middle = pixels.begin() + std::ptrdiff_t(pixels.size() / 2);
    std::nth_element(pixels.begin(), middle, pixels.end(), [](QRgb a, QRgb b) { return luminance(a) < luminance(b); });
    return *middle;
}

double inkContrast(const QImage &picture, const QRect &region)
{
    return inkContrast(picture, region, ground(picture, region));
}

double inkContrast(const QImage &picture, const QRect &region, QRgb back)
{
    // No ratio is lower than 1, so a region wholly outside the picture yields 1.
    double best = 1;
    const QRect inside = region & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrast(picture.pixel(x, y), back));
    return best;
}

double iconContrast(const QIcon &icon, int pixelSize, QRgb groundColour)
{
    QImage drawn(pixelSize, pixelSize, QImage::Format_RGB32);
    // This fill shows through the icon's transparent pixels, which therefore score 1.
    drawn.fill(groundColour);
    QPainter painter(&drawn);
    icon.paint(&painter, drawn.rect());
    painter.end();
    double best = 1;
    for (int y = 0; y < pixelSize; ++y)
        for (int x = 0; x < pixelSize; ++x)
            best = std::max(best, contrast(drawn.pixel(x, y), groundColour));
    return best;
}

} // namespace pagetest
