/*
 * Gives each page test a real main window, shown and active, with ways to act on it and look at
 * it. SetUp must succeed before any key is typed, because keys go to the window that holds the
 * focus. Buttons are reached through their toolbar actions, and pictures are taken in one pixel
 * format so that they can be compared.
 */
#include "pages/PagesOnWindow.h"

#include "demoipod/DemoIpod.h"
#include "device/iPod.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace pagetest {

void PagesOnWindow::SetUp()
{
    window = std::make_unique<MainWindowHVX>();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

void PagesOnWindow::TearDown()
{
    window.reset();
    // A deleteLater() only posts an event, so what the window left to be deleted goes here and not
    // in the middle of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::shared_ptr<iPod> PagesOnWindow::openDemoIpod(const std::string &name)
{
    const fs::path volume = dir / "volumes" / name;
    // A volume already written under this name is opened again as it stands, changes included.
    if (!fs::exists(volume)) {
        EXPECT_TRUE(demoipod::writeDemoIpod(volume).ok());
    }
    fs::create_directories(dir / "data");
    auto opened = iPod::CreateiPod(platform::FolderItem(volume), platform::FolderItem(dir / "data"));
    EXPECT_TRUE(opened.ok());
    return opened.ok() ? opened.value() : nullptr;
}

QAction *item(const char *name, const MainWindowHVX &window)
{
    for (QAction *action : window.MainToolbar()->actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

QToolButton *PagesOnWindow::button(const char *name) const
{
    QAction *action = item(name);
    return action ? qobject_cast<QToolButton *>(window->MainToolbar()->widgetForAction(action)) : nullptr;
}

void PagesOnWindow::press(int key, Qt::KeyboardModifiers modifiers)
{
    // An open dialog takes the key before the main window does.
    QWindow *active = QGuiApplication::focusWindow();
    QTest::keyClick(active ? active : window->windowHandle(), Qt::Key(key), modifiers);
}

QWidget *PagesOnWindow::focus() const
{
    return QApplication::focusWidget();
}

QImage picture(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool focusMarkShown(QWidget *widget)
{
    // Direct children only, so the mark of a nested widget does not count for this one.
    const auto marks = widget->findChildren<QWidget *>(QStringLiteral("FocusMark"), Qt::FindDirectChildrenOnly);
    return !marks.isEmpty() && marks.front()->isVisible();
}

int pixelsChanged(const QImage &a, const QImage &b)
{
    // Pictures of unequal size count as changed in every pixel of a.
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

} // namespace pagetest
