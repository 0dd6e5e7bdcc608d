#pragma once
// A source list without a screen that records its events, and small node builders.

#include "sourcelist/SourceListTree.h"

#include <QStringList>

namespace sourcelist_test {

// Every digit 7 pixels wide: badge widths become plain arithmetic.
inline int digitWidth(const QString &text)
{
    return 7 * int(text.size());
}

inline SourceListItemPtr node(const QString &name, int badge = 0)
{
    auto item = std::make_shared<TavoSourceListItem>();
    item->Name = name;
    item->Icon = QImage(16, 16, QImage::Format_ARGB32);
    item->BadgeCount = badge;
    return item;
}

class RecordingList : public SourceListTree {
public:
    RecordingList() : SourceListTree(digitWidth) { SetViewWidth(200); }

    QStringList events;
    // Rows as their names, sections in capitals as stored.
    QStringList rows() const
    {
        QStringList names;
        for (int row = 0; row < ListCount(); ++row)
            names << RowNode(row)->Name;
        return names;
    }

protected:
    void onExpandedSection(const SourceListItemPtr &s) override { events << "Expanded " + s->Name; }
    void onCollapsedSection(const SourceListItemPtr &s) override { events << "Collapsed " + s->Name; }
    void onSelectedItem(const SourceListItemPtr &i) override { events << "Selected " + i->Name; }
    void onContextualClickedItem(const SourceListItemPtr &i) override { events << "Contextual " + i->Name; }
    void onClickedEjectButton(const SourceListItemPtr &i) override { events << "Eject " + i->Name; }
    void onClickedButton(const SourceListItemPtr &i) override { events << "Button " + i->Name; }
    void onDoubleClickedItem(const SourceListItemPtr &i) override { events << "Double " + i->Name; }
    void onDraggingItem(const SourceListItemPtr &i) override { events << "Dragging " + (i ? i->Name : "nil"); }
};

// The advanced page's list: LIBRARY (fixed) with Music, Movies, Podcasts; PLAYLISTS
// (collapsible) with Party, Road.
inline void fillLikeAdvancedPage(SourceListTree &list)
{
    list.AppendSection("LIBRARY", false, false);
    list.AppendSection("PLAYLISTS", true, false);
    for (const char *name : {"Music", "Movies", "Podcasts"})
        list.AppendItem(node(name), "LIBRARY", -1, -1);
    for (const char *name : {"Party", "Road"})
        list.AppendItem(node(name), "PLAYLISTS", -1, -1);
}

} // namespace sourcelist_test
