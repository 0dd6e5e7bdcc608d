/*
 * Paints the icon from vector shapes on a fixed 128-unit grid, back to front, so later shapes
 * cover earlier ones. draw scales that grid to the requested size, and picture keeps one result
 * for the whole process.
 */
#include "app/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ProgramIcon {

QPixmap draw(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is in grid units: at size 64 the factor is 0.5, so the 120-unit tile comes
    // out 60 pixels wide.
    p.scale(size / 128.0, size / 128.0);

    // Background tile.
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
    sky.setColorAt(1, QColor(0x1d, 0x3f, 0x8a));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 24, 24);

    // The player: a light body with a screen and a click wheel.
    p.setBrush(QColor(0xf4, 0xf6, 0xfa));
    p.drawRoundedRect(QRectF(20, 16, 48, 84), 10, 10);
    p.setBrush(QColor(0x27, 0x2f, 0x3d));
    p.drawRoundedRect(QRectF(26, 22, 36, 28), 3, 3);
    p.setBrush(QColor(0xc9, 0xd0, 0xdc));
    p.drawEllipse(QPointF(44, 76), 15, 15);
    // The body colour again, so the wheel's centre looks like a hole.
    p.setBrush(QColor(0xf4, 0xf6, 0xfa));
    p.drawEllipse(QPointF(44, 76), 5.5, 5.5);

    // A note on the screen.
    p.setBrush(QColor(0x8f, 0xd3, 0xff));
    p.drawEllipse(QPointF(39, 43), 4, 3);
    p.drawRect(QRectF(42, 28, 2, 15));
    p.drawRect(QRectF(42, 28, 9, 3));

    // The arrow down to the disk.
    p.setBrush(QColor(0xff, 0xc1, 0x3b));
    QPainterPath arrow;
    arrow.moveTo(84, 30);
    arrow.lineTo(98, 30);
    arrow.lineTo(98, 62);
    arrow.lineTo(108, 62);
    arrow.lineTo(91, 82);
    arrow.lineTo(74, 62);
    arrow.lineTo(84, 62);
    arrow.closeSubpath();
    p.drawPath(arrow);

    // The disk.
    p.setBrush(QColor(0xd8, 0xdd, 0xe6));
    p.drawRoundedRect(QRectF(70, 88, 44, 22), 5, 5);
    p.setBrush(QColor(0x5c, 0xd6, 0x6e));
    p.drawEllipse(QPointF(106, 99), 2.5, 2.5);
    return pixmap;
}

const QPixmap &picture()
{
    // Drawn on the first call rather than at static initialisation, because a QPixmap needs the
    // application object to exist.
    static const QPixmap icon = draw(128);
    return icon;
}

} // namespace ProgramIcon
