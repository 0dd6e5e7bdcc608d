#pragma once
// The program's menu bar: "&File" with "&Quit" (Ctrl+Q). The application object appends the
// Help menu. One instance, built on first use of instance(); the main window owns it once it
// is attached. Every item's choice is reported by name through triggered(QAction *).
// GUI thread only.

#include <QMenuBar>

class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    static MenuBar1 &instance();
    static bool exists();
    ~MenuBar1() override;

    // A menu whose items' choices reach this bar's triggered signal.
    QMenu *addNamedMenu(const QString &name, const QString &text);
    QAction *addNamedItem(QMenu *menu, const QString &name, const QString &text);

private:
    MenuBar1();
};
