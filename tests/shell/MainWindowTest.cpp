// The main window over real widgets on the offscreen platform: toolbar hand-over, sizing,
// clicks, freeing of popped pages, closing.
#include "core/gui/HelperWindowHVX.h"
#include "core/gui/MainWindowHVX.h"
#include "core/gui/MainWindowHVXToolbar.h"
#include "platform/Ui.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QPointer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Pushes scripted pages onto a real MainWindowHVX and checks what the window shows after pushes,
// pops, clicks and resizes. Page builds its toolbar from a list of names, records the clicks
// routed to it, and throws or closes itself when the clicked item bears the matching name. The
// fixture makes a fresh window for each test and delivers pending deletions after it. A test shows
// pages, triggers an action of the main toolbar, then reads the page's records, the toolbar names
// or the size of the content area.
class Page : public HelperWindowHVX {
public:
    Page(QSize size, QStringList items) : m_items(std::move(items)) { resize(size); }

    std::unique_ptr<QToolBar> Toolbar() override
    {
        // A page without names returns null, not an empty toolbar; that is how a test asks for the
        // toolbar and separator to be hidden.
        if (m_items.isEmpty())
            return nullptr;
        auto toolbar = std::make_unique<QToolBar>();
        for (const QString &name : m_items) {
            QAction *item = toolbar->addAction(name);
            item->setObjectName(name);
            lastItems.append(item);
        }
        return toolbar;
    }
    void ToolbarAction(QToolBar *, QAction *item) override
    {
        // Recorded before the special names act, so a click that throws or closes the page is
        // still noted.
        clicks.append(item->objectName());
        if (item->objectName() == "tbrThrow")
            throw std::runtime_error("from a toolbar handler");
        if (item->objectName() == "tbrBack")
            Close();
    }

    QList<QPointer<QAction>> lastItems;
    QStringList clicks;
    int opened = 0;

protected:
    void Open() override { ++opened; }

private:
    QStringList m_items;
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<MainWindowHVX>(); }
    void TearDown() override
    {
        window.reset();
        // Objects released with deleteLater die only when this event is delivered; doing it here
        // keeps them from living on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList toolbarNames() const
    {
        QStringList names;
        for (QAction *a : window->MainToolbar()->actions())
            names.append(a->objectName());
        return names;
    }
    QSize content() const { return window->contentArea()->size(); }

    std::unique_ptr<MainWindowHVX> window;
};

TEST_F(MainWindow, OpensWithTheProgramNameAndAnEmptyStack)
{
    EXPECT_EQ(&MainWindowHVX::instance(), window.get());
    EXPECT_FALSE(window->windowTitle().isEmpty());
    EXPECT_NE(window->windowTitle(), "Untitled");
    EXPECT_EQ(window->pageCount(), 0u);
    EXPECT_FALSE(window->Separator1()->isVisible());
}

TEST_F(MainWindow, ToolbarItemsAreTheSameObjectsAndOldOnesLeaveFromTheFront)
{
    auto *a = new Page({300, 200}, {"tbrBack", "tbrNext"});
    auto *b = new Page({320, 220}, {"tbrHardDrive", "tbriTunes", "tbrStop"});
    a->Show(true);
    ASSERT_EQ(toolbarNames(), (QStringList{"tbrBack", "tbrNext"}));
    // Compares pointers, not names: the window has to show the very actions the page created, not
    // copies.
    EXPECT_EQ(window->MainToolbar()->actions().at(0), a->lastItems.at(0).data());
    b->Show(true);
    EXPECT_EQ(toolbarNames(), (QStringList{"tbrHardDrive", "tbriTunes", "tbrStop"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(window->MainToolbar()->actions().at(i), b->lastItems.at(i).data());
    EXPECT_TRUE(window->Separator1()->isVisibleTo(window.get()));
    // A covered page is not hidden but parked at this x; the pop test sees it return to x 0.
    EXPECT_EQ(a->x(), HelperWindowHVX::kOutOfSightLeft);
    EXPECT_EQ(a->opened, 1);
    EXPECT_EQ(b->opened, 1);
}

TEST_F(MainWindow, PageWithoutToolbarHidesToolbarAndSeparator)
{
    (new Page({300, 200}, {"tbrBack"}))->Show(true);
    (new Page({300, 200}, {}))->Show(true);
    EXPECT_FALSE(window->MainToolbar()->isVisibleTo(window.get()));
    EXPECT_FALSE(window->Separator1()->isVisibleTo(window.get()));
    // The toolbar is only hidden: it still holds the item of the page below.
    EXPECT_EQ(toolbarNames(), QStringList{"tbrBack"});
}

TEST_F(MainWindow, SizingFollowsResizeAutomatically)
{
    auto *fixed = new Page({420, 310}, {"tbrBack"});
    fixed->Show(true);
    EXPECT_EQ(content(), QSize(420, 310));
    auto *grow = new Page({200, 500}, {"tbrNext"});
    // Such a page does not impose its size, the area only grows to fit it: width stays at 420
    // because 200 is less, height goes from 310 to 500.
    grow->ResizeAutomatically = false;
    grow->Show(true);
    EXPECT_EQ(content(), QSize(420, 500));
    EXPECT_EQ(grow->size(), QSize(200, 500));  // a fresh page keeps its own size
    grow->Close();
    EXPECT_EQ(content(), QSize(420, 310));
}

TEST_F(MainWindow, ClicksReachOnlyTheTopPage)
{
    window->MainToolbar()->addAction("stray")->setObjectName("stray");
    emit window->MainToolbar()->actionTriggered(window->MainToolbar()->actions().first());  // empty stack: nobody
    auto *a = new Page({300, 200}, {"tbrNext"});
    auto *b = new Page({300, 200}, {"tbrBack"});
    a->Show(true);
    b->Show(true);
    window->MainToolbar()->actions().first()->trigger();
    EXPECT_TRUE(a->clicks.isEmpty());
    // The click made b close itself, so this read relies on its deletion being deferred.
    EXPECT_EQ(b->clicks, QStringList{"tbrBack"});
}

TEST_F(MainWindow, PopFreesEveryRemovedPageAndBringsBackItsToolbar)
{
    auto *a = new Page({300, 200}, {"tbrNext"});
    auto *b = new Page({300, 200}, {"tbrStop"});
    auto *c = new Page({300, 200}, {"tbrBack"});
    QPointer<Page> pb(b), pc(c);
    a->Show(true);
    // Shown with false, b does not come back when c closes: both go in one pop and a is on top
    // again.
    b->Show(false);
    c->Show(true);
    window->MainToolbar()->actions().first()->trigger();  // c closes itself from its own handler
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pb.isNull());
    EXPECT_TRUE(pc.isNull());
    EXPECT_EQ(window->topPage(), a);
    EXPECT_EQ(a->x(), 0);
    EXPECT_EQ(toolbarNames(), QStringList{"tbrNext"});
}

TEST_F(MainWindow, ExceptionInAToolbarHandlerReachesTheUnhandledRoad)
{
    int reported = 0;
    ui::setUnhandledHandler([&](std::exception_ptr) { ++reported; });
    auto *a = new Page({300, 200}, {"tbrThrow"});
    a->Show(true);
    window->MainToolbar()->actions().first()->trigger();
    // The handler captures a local by reference, so it has to be removed before the test returns.
    ui::setUnhandledHandler({});
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(window->topPage(), a);
}

TEST_F(MainWindow, PoppingTheLastPageClosesTheWindowThroughItsHandler)
{
    int closes = 0;
    window->setCloseHandler([&] { ++closes; });
    (new Page({300, 200}, {"tbrBack"}))->Show(false);
    window->MainToolbar()->actions().first()->trigger();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, LiveResizeLocksTheTopPageSoItStretches)
{
    auto *a = new Page({300, 200}, {"tbrBack"});
    a->Show(true);
    window->resize(window->size() + QSize(40, 30));
    QCoreApplication::processEvents();
    EXPECT_TRUE(a->LockLeft && a->LockTop && a->LockRight && a->LockBottom);
    // The locks were set during the first resize, whose 40 by 30 the page did not follow. Only
    // this one counts: 300 + 10 by 200 + 10.
    window->resize(window->size() + QSize(10, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(a->size(), QSize(310, 210));  // locked edges follow the window from the lock on
    auto *b = new Page({250, 150}, {"tbrNext"});
    b->ResizeAutomatically = false;
    b->Show(true);
    EXPECT_FALSE(b->LockRight);  // a page pushed later keeps its own size until the next resize
    EXPECT_EQ(b->size(), QSize(250, 150));
}

} // namespace
