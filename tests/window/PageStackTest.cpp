// The page stack's rules on fake pages and a fake window: no widgets, no screen.
#include "window/PageStack.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Records what the stack asks of a page as flags. discard only sets one and frees nothing, since
// the tests own the pages and look at them afterwards. The toolbar flag is not part of the page
// interface; FakeWindow reads it.
struct FakePage : core::StackPage {
    FakePage(std::string n, core::StackSize s, bool hasToolbar = true, bool resizes = true)
        : name(std::move(n)), size(s), toolbar(hasToolbar), resizes(resizes)
    {
    }
    core::StackSize pageSize() const override { return size; }
    bool pageResizesWindow() const override { return resizes; }
    std::string pageTitle() const override { return title; }
    void placeInSight(bool in) override { inSight = in; }
    void discard() override { discarded = true; }

    std::string name, title;
    core::StackSize size;
    bool toolbar, resizes;
    bool inSight = true, discarded = false, embedded = false;
};

// Stores what the stack sets, without any sizing rules of its own, so a size seen in a test is the
// one the stack worked out.
struct FakeWindow : core::StackWindow {
    void applyToolbarOf(core::StackPage &p) override
    {
        // The cast is valid because the tests push nothing but FakePage objects. The owner's name
        // changes only for a page with a toolbar, so after a page without one it still names the
        // page before.
        auto &page = static_cast<FakePage &>(p);
        toolbarVisible = page.toolbar;
        if (page.toolbar)
            toolbarOwner = page.name;
        log.push_back("toolbar " + page.name);
    }
    core::StackSize contentSize() const override { return size; }
    void setContentSize(core::StackSize s) override { size = s; }
    void setMinimumContentSize(core::StackSize s) override { minimum = s; }
    void embed(core::StackPage &p) override { static_cast<FakePage &>(p).embedded = true; }
    void setTitle(const std::string &t) override { title = t; }
    std::string programName() const override { return "Velistra"; }
    void closeWindow() override { closed = true; }

    core::StackSize size{156, 158}, minimum{64, 64};
    bool toolbarVisible = false, closed = false;
    std::string toolbarOwner, title = "Velistra";
    std::vector<std::string> log;
};

// The keep flags are those given to Push; leftAfterPop is the stack's size after a single Pop.
struct KeepCase {
    const char *name;
    std::vector<bool> keeps; // pushed bottom first
    std::size_t leftAfterPop;
    bool windowClosed;
};

class KeepFlags : public ::testing::TestWithParam<KeepCase> {};

// One Pop removes the top page and the transient pages directly below it, and nothing more.
TEST_P(KeepFlags, PopStopsAtFirstKeptPage)
{
    const KeepCase &c = GetParam();
    FakeWindow window;
    core::PageStack stack(window);
    std::vector<std::unique_ptr<FakePage>> pages;
    // Each page is 10 larger both ways than the one below, A 100 by 200 and B 110 by 210, so the
    // window's size tells which page it was set from.
    for (std::size_t i = 0; i < c.keeps.size(); ++i) {
        pages.push_back(std::make_unique<FakePage>(std::string(1, char('A' + i)),
                                                   core::StackSize{100 + int(i) * 10, 200 + int(i) * 10}));
        stack.Push(pages.back().get(), c.keeps[i]);
    }
    stack.Pop();
    EXPECT_EQ(stack.size(), c.leftAfterPop);
    EXPECT_EQ(window.closed, c.windowClosed);
    // Pages leave from the top, so those at index leftAfterPop and above must be discarded and
    // those below must not.
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i]->discarded, i >= c.leftAfterPop) << pages[i]->name;
    if (c.leftAfterPop > 0) {
        FakePage &back = *pages[c.leftAfterPop - 1];
        EXPECT_EQ(stack.top(), &back);
        EXPECT_TRUE(back.inSight);
        EXPECT_EQ(window.toolbarOwner, back.name);
        EXPECT_EQ(window.size, back.size);
        EXPECT_EQ(window.minimum, back.size);
    }
}

// In the first row C goes as the top page, B because its flag is false, and A stops the removal.
// In the last row the only page is kept by flag but still goes, since the flag does not protect
// the top page, and the empty stack closes the window.
INSTANTIATE_TEST_SUITE_P(Table, KeepFlags,
                         ::testing::Values(KeepCase{"KeepTransientKeep", {true, false, true}, 1, false},
                                           KeepCase{"KeepTransient", {true, false}, 1, false},
                                           KeepCase{"TransientTransient", {false, false}, 0, true},
                                           KeepCase{"KeepKeep", {true, true}, 1, false},
                                           KeepCase{"OnlyOne", {true}, 0, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PageStack, PushMovesThePageBelowOutOfSightAndLeavesTheTitle)
{
    FakeWindow window;
    core::PageStack stack(window);
    FakePage a("A", {300, 200}), b("B", {400, 250});
    b.title = "Second";
    stack.Push(&a, true);
    stack.Push(&b, true);
    EXPECT_FALSE(a.inSight);
    EXPECT_TRUE(b.embedded);
    // Push leaves the title alone even though B has one.
    EXPECT_EQ(window.title, "Velistra");
    EXPECT_FALSE(a.discarded);
}

TEST(PageStack, PopRestoresTheTitleOrTheProgramNameWhenThePageHasNone)
{
    FakeWindow window;
    core::PageStack stack(window);
    FakePage a("A", {300, 200}), b("B", {400, 250}), c("C", {100, 100});
    // Pushing A does not show "First"; the title appears only when a Pop brings A back to the top.
    a.title = "First";
    stack.Push(&a, true);
    stack.Push(&b, true);
    stack.Push(&c, true);
    stack.Pop();
    EXPECT_EQ(window.title, "Velistra"); // B has no title of its own
    stack.Pop();
    EXPECT_EQ(window.title, "First");
}

TEST(PageStack, PageWithoutToolbarHidesItAndKeepsThePreviousItems)
{
    FakeWindow window;
    core::PageStack stack(window);
    FakePage a("A", {300, 200}), plain("Plain", {300, 200}, false);
    stack.Push(&a, true);
    stack.Push(&plain, true);
    EXPECT_FALSE(window.toolbarVisible);
    EXPECT_EQ(window.toolbarOwner, "A");
    stack.Pop();
    EXPECT_TRUE(window.toolbarVisible);
}

TEST(PageStack, SizingWithAndWithoutResizeAutomatically)
{
    FakeWindow window;
    core::PageStack stack(window);
    // The last argument turns off resizing the window to the page; both pages still have a
    // toolbar.
    FakePage big("Big", {500, 400}), fixedSmall("Small", {200, 100}, true, false),
        fixedWide("Wide", {700, 50}, true, false);
    stack.Push(&big, true);
    EXPECT_EQ(window.size, (core::StackSize{500, 400}));
    EXPECT_EQ(window.minimum, (core::StackSize{500, 400}));
    stack.Push(&fixedSmall, true); // the window never shrinks for such a page
    EXPECT_EQ(window.size, (core::StackSize{500, 400}));
    stack.Push(&fixedWide, true); // it only grows where the page is larger
    // Width and height are compared separately: 700 is more than 500 and is taken, 50 is less than
    // 400 and is not. The minimum stays that of the last page that resizes the window.
    EXPECT_EQ(window.size, (core::StackSize{700, 400}));
    EXPECT_EQ(window.minimum, (core::StackSize{500, 400}));
}

TEST(PageStack, NullPushChangesNothingAndEmptyPopIsHarmless)
{
    FakeWindow window;
    core::PageStack stack(window);
    // The null check has to come before any call to the window, which the empty log confirms.
    EXPECT_THROW(stack.Push(nullptr, true), platform::NilObjectException);
    EXPECT_TRUE(window.log.empty());
    stack.Pop();
    EXPECT_TRUE(stack.empty());
    // Only a Pop that removes the last page closes the window; one on an already empty stack does
    // not.
    EXPECT_FALSE(window.closed);
    EXPECT_EQ(stack.top(), nullptr); // a click now reaches nobody
}

TEST(LiveResizeRepaint, RepaintsOnlyAfterMoreThanFivePixels)
{
    // Width plus height is compared with the sum at the last repaint, not at the last step. After
    // 200, the sum 205 is skipped and leaves 200 in place, so 206 is 6 away and repaints; small
    // steps therefore add up.
    core::LiveResizeRepaint repaint;
    EXPECT_FALSE(repaint.step({100, 100})); // first step records the sum
    EXPECT_FALSE(repaint.step({103, 102})); // +5
    EXPECT_TRUE(repaint.step({103, 103}));  // +6
    EXPECT_FALSE(repaint.step({100, 101})); // -5 from the last repaint
    EXPECT_TRUE(repaint.step({100, 100}));  // -6
}

} // namespace
