#include "app/MenuBar1.h"

namespace {
MenuBar1 *g_bar = nullptr;
}

MenuBar1::MenuBar1()
{
    setObjectName("MenuBar1");
    QMenu *file = addNamedMenu("FileMenu", "&File");
    QAction *quit = addNamedItem(file, "FileQuit", "&Quit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
}

MenuBar1::~MenuBar1()
{
    if (g_bar == this)
        g_bar = nullptr;
}

MenuBar1 &MenuBar1::instance()
{
    if (!g_bar)
        g_bar = new MenuBar1;
    return *g_bar;
}

bool MenuBar1::exists()
{
    return g_bar != nullptr;
}

QMenu *MenuBar1::addNamedMenu(const QString &name, const QString &text)
{
    // Parented to the bar, so that an item triggered in any way (mouse, shortcut, trigger())
    // is reported through the bar's triggered signal.
    QMenu *menu = addMenu(text);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction *MenuBar1::addNamedItem(QMenu *menu, const QString &name, const QString &text)
{
    QAction *item = menu->addAction(text);
    item->setObjectName(name);
    return item;
}
