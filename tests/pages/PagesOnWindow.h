#pragma once
// What the tests of the pages on the real main window share: the toolbar's items by name and
// the top page, of the program's one window or of a test's own; and a fixture with a fresh main
// window per test, shown and active, with the user's folders inside the test's own folder; the
// demo iPod; the toolbar's buttons by name; keys typed into the window as the window system
// sends them (so shortcuts and focus work as for the user); and a picture of what the window
// shows.

#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"
#include "window/MainWindowHVX.h"
#include "window/MainWindowHVXToolbar.h"

#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QToolButton;
class QWidget;
class iPod;

namespace pagetest {

// The toolbar item of that name on the window's toolbar (the top page's), or null.
QAction *item(const char *name, const MainWindowHVX &window = MainWindowHVX::instance());
// The window's top page when it is a Page, else null.
template <typename Page> Page *top(const MainWindowHVX &window = MainWindowHVX::instance())
{
    return qobject_cast<Page *>(window.topPage());
}

class PagesOnWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The demo iPod written below the test's folder ("volumes/<name>") and opened.
    std::shared_ptr<iPod> openDemoIpod(const std::string &name = "DEMO-IPOD");

    // The toolbar's items and the top page of this test's window.
    QAction *item(const char *name) const { return pagetest::item(name, *window); }
    QToolButton *button(const char *name) const;
    template <typename Page> Page *top() const { return pagetest::top<Page>(*window); }

    // A key typed into the active window.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QWidget *focus() const;

    support::TempDir dir;
    std::unique_ptr<MainWindowHVX> window;

private:
    // The user's folders (Music, the program's data) inside the test's own folder.
    support::FoldersBelow m_folders{dir.path()};
};

// What the widget shows, its children included.
QImage picture(QWidget *widget);
// Whether the keyboard's mark is shown on the widget.
bool focusMarkShown(QWidget *widget);
// How many pixels differ between two pictures of the same size.
int pixelsChanged(const QImage &a, const QImage &b);

} // namespace pagetest
