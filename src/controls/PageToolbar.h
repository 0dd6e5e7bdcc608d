#pragma once
// Builds the toolbars the pages hand the main window: push buttons named after their items
// ("tbrNext" …) with a caption and a picture, and flexible space items that push the items after
// them to the right end. The main window takes the item objects over. GUI thread only.

#include <QString>
#include <QToolBar>

#include <memory>

class QAction;

namespace controls {

class PageToolbar {
public:
    PageToolbar();

    // A push button: enabled, empty help tag, picture from the program's icons (none when empty).
    // "tbrBack" also answers Alt+Left, "tbrStop" Escape.
    QAction *AddButton(const QString &name, const QString &caption, const QString &iconName);
    // A space item (caption "Untitled") that takes up the free width.
    QAction *AddFlexibleSpace(const QString &name);

    std::unique_ptr<QToolBar> Take() { return std::move(m_toolbar); }

private:
    std::unique_ptr<QToolBar> m_toolbar;
};

// Whether a clicked item is the named one, compared without regard to case.
bool IsItem(const QAction *item, const char *name);

} // namespace controls
