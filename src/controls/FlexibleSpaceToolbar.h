#pragma once
// The holder the main window keeps beside its toolbar and tells whenever the toolbar may need
// laying out. Qt's toolbar lays out its own items, flexible spaces included, so Resize has
// nothing to do; the main window still calls it at the points where a layout could change.
// GUI thread only; the toolbar is not owned.

class QToolBar;

class FlexibleSpaceToolbar {
public:
    explicit FlexibleSpaceToolbar(QToolBar *toolbar);

    void Resize();
    QToolBar *toolbar() const { return mToolbar; }

private:
    QToolBar *mToolbar;
};
