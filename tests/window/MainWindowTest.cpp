// The main window over real widgets on the offscreen platform: toolbar hand-over, sizing,
// clicks, freeing of popped pages, closing, maximise and restore, the keyboard.
#include "controls/AnchorLayout.h"
#include "platform/Ui.h"
#include "window/HelperWindowHVX.h"
#include "window/MainWindowHVX.h"
#include "window/MainWindowHVXToolbar.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

class Page : public HelperWindowHVX {
public:
    Page(QSize size, QStringList items) : m_items(std::move(items)) { resize(size); }

    std::unique_ptr<QToolBar> Toolbar() override
    {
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

// A page laid out the way every page of the program is: a text locked to all four edges, a
// button locked left and bottom, one locked right and bottom.
class LaidOutPage : public HelperWindowHVX {
public:
    explicit LaidOutPage(QSize size) : layout(new controls::AnchorLayout(this, size))
    {
        resize(size);
        text = new QPlainTextEdit;
        layout->add(text, {6, 10, size.width() - 12, size.height() - 50}, controls::kLockAll);
        left = new QPushButton("Left");
        layout->add(left, {6, size.height() - 34, 80, 26}, controls::Lock::Left | controls::Lock::Bottom);
        right = new QPushButton("Right");
        layout->add(right, {size.width() - 86, size.height() - 34, 80, 26},
                    controls::Lock::Right | controls::Lock::Bottom);
        connect(left, &QPushButton::clicked, this, [this] { ++leftClicks; });
        connect(right, &QPushButton::clicked, this, [this] { ++rightClicks; });
    }

    controls::AnchorLayout *layout;
    QPlainTextEdit *text;
    QPushButton *left;
    QPushButton *right;
    int leftClicks = 0, rightClicks = 0;
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<MainWindowHVX>(); }
    void TearDown() override
    {
        window.reset();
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
    EXPECT_EQ(window->MainToolbar()->actions().at(0), a->lastItems.at(0).data());
    b->Show(true);
    EXPECT_EQ(toolbarNames(), (QStringList{"tbrHardDrive", "tbriTunes", "tbrStop"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(window->MainToolbar()->actions().at(i), b->lastItems.at(i).data());
    EXPECT_TRUE(window->Separator1()->isVisibleTo(window.get()));
    EXPECT_TRUE(a->isHidden());
    EXPECT_EQ(a->opened, 1);
    EXPECT_EQ(b->opened, 1);
}

TEST_F(MainWindow, PageWithoutToolbarHidesToolbarAndSeparator)
{
    (new Page({300, 200}, {"tbrBack"}))->Show(true);
    (new Page({300, 200}, {}))->Show(true);
    EXPECT_FALSE(window->MainToolbar()->isVisibleTo(window.get()));
    EXPECT_FALSE(window->Separator1()->isVisibleTo(window.get()));
    EXPECT_EQ(toolbarNames(), QStringList{"tbrBack"});
}

TEST_F(MainWindow, SizingFollowsResizeAutomatically)
{
    auto *fixed = new Page({420, 310}, {"tbrBack"});
    fixed->Show(true);
    EXPECT_EQ(content(), QSize(420, 310));
    auto *grow = new Page({200, 500}, {"tbrNext"});
    grow->ResizeAutomatically = false;
    grow->Show(true);
    EXPECT_EQ(content(), QSize(420, 500));
    EXPECT_EQ(grow->size(), QSize(200, 500)); // a fresh page keeps its own size
    grow->Close();
    EXPECT_EQ(content(), QSize(420, 310));
}

TEST_F(MainWindow, ClicksReachOnlyTheTopPage)
{
    window->MainToolbar()->addAction("stray")->setObjectName("stray");
    emit window->MainToolbar()->actionTriggered(window->MainToolbar()->actions().first()); // empty stack: nobody
    auto *a = new Page({300, 200}, {"tbrNext"});
    auto *b = new Page({300, 200}, {"tbrBack"});
    a->Show(true);
    b->Show(true);
    window->MainToolbar()->actions().first()->trigger();
    EXPECT_TRUE(a->clicks.isEmpty());
    EXPECT_EQ(b->clicks, QStringList{"tbrBack"});
}

TEST_F(MainWindow, PopFreesEveryRemovedPageAndBringsBackItsToolbar)
{
    auto *a = new Page({300, 200}, {"tbrNext"});
    auto *b = new Page({300, 200}, {"tbrStop"});
    auto *c = new Page({300, 200}, {"tbrBack"});
    QPointer<Page> pb(b), pc(c);
    a->Show(true);
    b->Show(false);
    c->Show(true);
    window->MainToolbar()->actions().first()->trigger(); // c closes itself from its own handler
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pb.isNull());
    EXPECT_TRUE(pc.isNull());
    EXPECT_EQ(window->topPage(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->pos(), QPoint(0, 0));
    EXPECT_EQ(toolbarNames(), QStringList{"tbrNext"});
}

TEST_F(MainWindow, ExceptionInAToolbarHandlerReachesTheUnhandledRoad)
{
    int reported = 0;
    ui::setUnhandledHandler([&](std::exception_ptr) { ++reported; });
    auto *a = new Page({300, 200}, {"tbrThrow"});
    a->Show(true);
    window->MainToolbar()->actions().first()->trigger();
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
    EXPECT_EQ(a->size(), QSize(340, 230)); // the resize that locks it stretches it already
    window->resize(window->size() + QSize(10, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(a->size(), QSize(350, 240));
    auto *b = new Page({250, 150}, {"tbrNext"});
    b->ResizeAutomatically = false;
    b->Show(true);
    EXPECT_EQ(b->size(), QSize(250, 150)); // a page pushed later keeps its own size until the next resize
}

// Maximising and restoring is one resize the program did not ask for, then another: the page
// must fill the window in between and come back whole, with its controls where they were.
TEST_F(MainWindow, MaximiseAndRestoreBringTheTopPageBackWhole)
{
    auto *page = new LaidOutPage({455, 477});
    page->Show(true);
    const QRect text = page->text->geometry(), left = page->left->geometry(), right = page->right->geometry();
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return content().width() > 455 && content().height() > 477; }));
    EXPECT_EQ(page->geometry(), QRect(QPoint(0, 0), content()));
    const QSize grown = content() - QSize(455, 477);
    EXPECT_EQ(page->right->geometry(), right.translated(grown.width(), grown.height()));
    EXPECT_EQ(page->left->geometry(), left.translated(0, grown.height()));
    EXPECT_EQ(page->text->size(), text.size() + grown);

    window->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return content() == QSize(455, 477); }));
    EXPECT_EQ(page->geometry(), QRect(0, 0, 455, 477));
    EXPECT_EQ(page->text->geometry(), text);
    EXPECT_EQ(page->left->geometry(), left);
    EXPECT_EQ(page->right->geometry(), right);
    QTest::mouseClick(page->right, Qt::LeftButton);
    EXPECT_EQ(page->rightClicks, 1);
}

// A maximised window stays maximised from page to page: each page pushed or brought back fills
// it, and the window takes the top page's own size only when it is restored.
TEST_F(MainWindow, AMaximisedWindowStaysMaximisedFromPageToPage)
{
    auto *first = new LaidOutPage({455, 477});
    first->Show(true);
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return content().width() > 600 && content().height() > 477; }));
    const QSize maximised = content();
    auto *second = new LaidOutPage({356, 98});
    second->Show(true);
    auto *third = new LaidOutPage({600, 219});
    third->Show(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(content(), maximised);
    EXPECT_EQ(third->geometry(), QRect(QPoint(0, 0), maximised));
    window->Pop(); // Back: the second page is back, pushed while maximised as well
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(content(), maximised);
    EXPECT_EQ(window->topPage(), second);
    EXPECT_EQ(second->geometry(), QRect(QPoint(0, 0), maximised));
    window->Pop();
    EXPECT_EQ(window->topPage(), first);
    EXPECT_EQ(first->geometry(), QRect(QPoint(0, 0), maximised));
    auto *fourth = new LaidOutPage({356, 98});
    fourth->Show(true);
    EXPECT_EQ(fourth->geometry(), QRect(QPoint(0, 0), maximised));

    window->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return content() == QSize(356, 98); }));
    EXPECT_EQ(fourth->geometry(), QRect(0, 0, 356, 98));
    EXPECT_EQ(window->minimumSize(), window->size());
}

// With ResizeAutomatically the window takes exactly each page's size, smaller as well as larger,
// and Back gives the page below its recorded size again, however often it is done.
TEST_F(MainWindow, EveryPageGetsExactlyItsOwnSizeBothWays)
{
    const QSize sizes[] = {{455, 477}, {356, 98}, {600, 219}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const QSize size : sizes) {
            auto *page = new LaidOutPage(size);
            page->Show(true);
            QCoreApplication::processEvents();
            EXPECT_EQ(content(), size);
            EXPECT_EQ(window->size(), size);
            EXPECT_EQ(page->size(), size);
            EXPECT_EQ(window->minimumSize(), size);
        }
        for (int i = 2; i > 0; --i) {
            window->Pop();
            QCoreApplication::processEvents();
            EXPECT_EQ(content(), sizes[i - 1]);
            EXPECT_EQ(window->topPage()->size(), sizes[i - 1]);
        }
        window->Pop(); // the last page: the window closes
        EXPECT_EQ(window->pageCount(), 0u);
        window->show();
    }
}

// The first road of a run: a page without a toolbar (the licence), then pages with one; each
// page's content area is exactly its size, the toolbar and the menu bar taking their own room.
TEST_F(MainWindow, TheToolbarThatAppearsTakesItsOwnRoom)
{
    window->menuBar()->addMenu("File");
    window->show();
    auto *licence = new Page({455, 477}, {});
    licence->Show(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(content(), QSize(455, 477));
    for (const QSize size : {QSize(326, 381), QSize(600, 219), QSize(326, 381)}) {
        auto *page = new Page(size, {"tbrNext"});
        page->Show(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->MainToolbar()->isVisible());
        EXPECT_EQ(content(), size);
    }
}

// Pages beneath the top are hidden: the keyboard cannot reach them.
TEST_F(MainWindow, TabNeverReachesAPageBeneathTheTop)
{
    auto *below = new LaidOutPage({455, 477});
    below->Show(true);
    auto *top = new LaidOutPage({356, 98});
    top->text->setReadOnly(true); // as on the licence page: Tab leaves the text
    top->Show(true);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(top->isAncestorOf(QApplication::focusWidget()));
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_FALSE(below->isAncestorOf(focus)) << "Tab " << i << " reached the hidden page";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(below->leftClicks + below->rightClicks, 0);
    top->Close();
    EXPECT_TRUE(below->isAncestorOf(QApplication::focusWidget())); // Back: the keyboard is on the page again
}

TEST_F(MainWindow, ReturnPressesTheFocusedOrDefaultButtonAndEscapeTheCancelButton)
{
    auto *page = new LaidOutPage({455, 477});
    page->setDefaultButton(page->right);
    page->setCancelButton(page->left);
    page->Show(true);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    page->text->setReadOnly(true);
    page->text->setFocus();
    QTest::keyClick(page->text, Qt::Key_Return);
    EXPECT_EQ(page->rightClicks, 1);
    QTest::keyClick(page->text, Qt::Key_Escape);
    EXPECT_EQ(page->leftClicks, 1);
    // The button with the focus answers Return itself, as in a dialog.
    page->left->setFocus();
    QTest::keyClick(page->left, Qt::Key_Return);
    EXPECT_EQ(page->leftClicks, 2);
    EXPECT_EQ(page->rightClicks, 1);
    // A hidden default button answers nothing.
    page->right->hide();
    QTest::keyClick(page->text, Qt::Key_Return);
    EXPECT_EQ(page->rightClicks, 1);
}

} // namespace
