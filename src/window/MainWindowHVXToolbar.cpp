/*
 * Fixes the toolbar in place and keeps right-clicks from opening the main window's toolbar-hiding
 * menu.
 */
#include "window/MainWindowHVXToolbar.h"

MainWindowHVXToolbar::MainWindowHVXToolbar(QWidget *parent) : QToolBar(parent)
{
    setObjectName("MainToolbar");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setContextMenuPolicy(Qt::PreventContextMenu);
}
