#pragma once
// The pictures the pages and controls show: the desktop theme's icon where a freedesktop name
// fits, with the project's own drawing (resources/icons) as the fallback, so a bare desktop and
// the tests still show them. The busy wheel's frames are always our own, so they match.
// GUI thread only (needs the application object).

#include <QIcon>
#include <QImage>
#include <QList>
#include <QStringList>

namespace Icons {
// "device", "iphone", "music", "movies", "tvshows", "podcasts", "books", "playlist",
// "harddrive", "itunes", "star", "gear", "leftarrow", "rightarrow", "search", "close", "home",
// "plus", "minus", "stopsign", "folder".
QStringList Names();
// Theme icon with our own as fallback; a null icon for an unknown name.
QIcon Icon(const QString &name);
// Our own drawing only.
QIcon OwnIcon(const QString &name);
// A picture of `pixelSize` square, as the source list draws item icons.
QImage Picture(const QString &name, int pixelSize = 16);
// The twelve frames of the busy wheel, in order.
QList<QIcon> ProgressWheelFrames();
} // namespace Icons
