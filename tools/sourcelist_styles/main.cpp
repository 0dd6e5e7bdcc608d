// The source list in its three styles: sections, badges, eject buttons, nested items, a
// collapsed section and a selected item. `sourcelist_screenshot FILE.png` saves a screenshot.
#include "controls/Icons.h"
#include "controls/TavoSourceList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

SourceListItemPtr entry(const char *name, const char *icon, int badge = 0)
{
    auto item = std::make_shared<TavoSourceListItem>();
    item->Name = QString::fromUtf8(name);
    item->Icon = Icons::Picture(QString::fromLatin1(icon));
    item->BadgeCount = badge;
    return item;
}

// Each call fills a new list with the same rows, so the lists differ only in the style number. The
// list belongs to parent, which deletes it.
TavoSourceList *makeList(int style, QWidget *parent)
{
    auto *list = new TavoSourceList(parent);
    list->SetStyle(style);
    list->SetDefaultRowHeight(25);
    // With three lists, 8-pixel spacing and 8-pixel margins, the window comes to 3*230 + 2*8 + 2*8
    // = 722 by 460 + 2*8 = 476 logical pixels.
    list->setFixedSize(230, 460);
    list->AppendSection("LIBRARY", false, false);
    list->AppendItem(entry("Music", "music", 3), "LIBRARY", -1, -1);
    list->AppendItem(entry("Movies", "movies"), "LIBRARY", -1, -1);
    list->AppendItem(entry("TV Shows", "tvshows", 1), "LIBRARY", -1, -1);
    list->AppendItem(entry("Podcasts", "podcasts", 12), "LIBRARY", -1, -1);
    list->AppendItem(entry("Books", "books"), "LIBRARY", -1, -1);
    list->AppendSection("DEVICES", true, false);
    auto ipod = entry("Anna's iPod", "device");
    ipod->SetEjectButton(true);
    list->AppendItem(ipod, "DEVICES", -1, -1);
    auto phone = entry("iPhone", "iphone", 4);
    phone->SetEjectButton(true);
    list->AppendItem(phone, "DEVICES", -1, -1);
    list->AppendSection("PLAYLISTS", true, true);
    list->AppendItem(entry("Road trip", "playlist", 2), "PLAYLISTS", -1, -1);
    // The 0 names the parent, the section's first item "Road trip", so it must be appended before
    // its children; -1 adds at the section's top level.
    list->AppendItem(entry("Morning", "playlist", 5), "PLAYLISTS", 0, -1);
    list->AppendItem(entry("Evening", "playlist"), "PLAYLISTS", 0, -1);
    list->ExpandItemAtIndex(false, "PLAYLISTS", 0, -1);
    list->AppendItem(entry("A playlist whose name is far too long to fit", "playlist"), "PLAYLISTS", -1, -1);
    list->AppendItem(entry("Party", "playlist", 9), "PLAYLISTS", -1, -1);
    list->AppendSection("SHARED", true, false);
    list->AppendItem(entry("Kitchen", "itunes"), "SHARED", -1, -1);
    list->CollapseSection("SHARED");
    // Rows count from the top with the section header included: LIBRARY 0, Music 1, Movies 2, TV
    // Shows 3, Podcasts 4. Adding a row above moves the selection.
    list->SetListIndex(4); // Podcasts
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Source list styles");
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    TavoSourceList *first = nullptr;
    for (int style : {0, 1, 2}) {
        TavoSourceList *list = makeList(style, &window);
        layout->addWidget(list);
        if (!first)
            first = list;
    }
    window.show();
    window.activateWindow();
    // Only one widget can hold the focus, so the first list shows the focused look and the other
    // two the unfocused one.
    first->setFocus();
    if (argc < 2)
        return app.exec();
    const QString path = QString::fromLocal8Bit(argv[1]);
    // The callback runs inside app.exec() below, after half a second for the window to be shown
    // and painted. Capturing by reference works because main's locals outlive that loop.
    QTimer::singleShot(500, &window, [&] {
        const QPixmap shot = window.screen()->grabWindow(window.winId());
        const bool saved = shot.save(path);
        std::printf("%s %s (%dx%d)\n", saved ? "saved" : "could not save", qPrintable(path), shot.width(),
                    shot.height());
        // Ends the loop, and main returns this value, so a script can tell a failed save by exit
        // code 1.
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
