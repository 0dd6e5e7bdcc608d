#include "controls/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <utility>

namespace {

// Our name, then the freedesktop icon name that means the same (empty: none fits).
constexpr std::pair<const char *, const char *> kIcons[] = {
    {"device", "multimedia-player"},
    {"iphone", "phone"},
    {"music", "audio-x-generic"},
    {"movies", "video-x-generic"},
    {"tvshows", "video-display"},
    {"podcasts", ""},
    {"books", ""},
    {"playlist", ""},
    {"harddrive", "drive-harddisk"},
    {"itunes", ""},
    {"star", ""},
    {"gear", "emblem-system"},
    {"leftarrow", "go-previous"},
    {"rightarrow", "go-next"},
    {"search", "edit-find"},
    {"close", "window-close"},
    {"home", "go-home"},
    {"plus", "list-add"},
    {"minus", "list-remove"},
    {"stopsign", "process-stop"},
    {"folder", "folder"},
};

// One-colour glyphs are drawn in the palette's text colour on its window colour (their light
// parts), so they read on a light and a dark desktop alike; the other pictures carry a dark
// outline and light parts of their own, which read on either.
constexpr const char *kGlyphs[] = {"plus", "minus", "search", "gear"};
constexpr const char *kGlyphInk = "#4d5a6a";
constexpr const char *kGlyphGround = "#ffffff";

bool isGlyph(const QString &name)
{
    for (const char *glyph : kGlyphs)
        if (name == QLatin1String(glyph))
            return true;
    return false;
}

QString resourcePath(const QString &name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

const char *themeName(const QString &name)
{
    for (const auto &[ours, theme] : kIcons)
        if (name == QLatin1String(ours))
            return theme;
    return nullptr;
}

// Rendered here with Qt SVG at the sizes toolbars and lists ask for, so the pictures do not
// depend on an icon-engine plugin being installed.
QIcon drawn(const QString &path, bool glyph = false)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon();
    QByteArray svg = file.readAll();
    if (glyph) {
        const QPalette palette = QGuiApplication::palette();
        // The ground first: the ink may be the very colour the ground is written in.
        svg.replace(kGlyphGround, palette.color(QPalette::Window).name().toLatin1());
        svg.replace(kGlyphInk, palette.color(QPalette::WindowText).name().toLatin1());
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return QIcon();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

namespace Icons {

QStringList Names()
{
    QStringList names;
    for (const auto &entry : kIcons)
        names << QString::fromLatin1(entry.first);
    return names;
}

QIcon OwnIcon(const QString &name)
{
    return drawn(resourcePath(name), isGlyph(name));
}

QIcon Icon(const QString &name)
{
    const char *theme = themeName(name);
    if (!theme)
        return QIcon();
    QIcon own = OwnIcon(name);
    return *theme ? QIcon::fromTheme(QString::fromLatin1(theme), own) : own;
}

QImage Picture(const QString &name, int pixelSize)
{
    const QIcon icon = Icon(name);
    if (icon.isNull())
        return QImage();
    return icon.pixmap(QSize(pixelSize, pixelSize)).toImage();
}

QList<QIcon> ProgressWheelFrames()
{
    QList<QIcon> frames;
    for (int i = 0; i < 12; ++i)
        frames << drawn(resourcePath(QStringLiteral("progresswheel%1").arg(i)));
    return frames;
}

} // namespace Icons
