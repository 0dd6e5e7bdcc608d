// The small controls on the offscreen platform.
#include "controls/AnchorLayout.h"
#include "controls/PushButtonCrossPlatform.h"
#include "controls/StaticTextHeight.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// The button takes its final place when it is first shown: the new top is top + height - 20, so
// 443 + 26 - 20 = 449. A button laid out only 10 high grows upwards, 50 + 10 - 20 = 40.
TEST(PushButtonCrossPlatform, OpensTwentyHighWithItsBottomKept)
{
    struct Case {
        int top, height, expectedTop;
    } cases[] = {{443, 26, 449}, {494, 22, 496}, {100, 20, 100}, {50, 10, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        QWidget holder;
        auto *button = new PushButtonCrossPlatform("OK", &holder);
        int opens = 0;
        QObject::connect(button, &PushButtonCrossPlatform::Open, [&] { ++opens; });
        button->setGeometry(10, c.top, 80, c.height);
        holder.show();
        EXPECT_EQ(button->y(), c.expectedTop);
        EXPECT_EQ(button->height(), 20);
        EXPECT_EQ(opens, 1);
        holder.hide();
        holder.show(); // adjusts itself only once
        EXPECT_EQ(opens, 1);
    }
}

// At 100 x 100 the four locks would give a width of 80 - 300 = -220 and a height of 26 - 200 =
// -174, so place has to cut both to 0.
TEST(AnchorLayout, EachLockKeepsItsEdgesDistance)
{
    using controls::Lock;
    // A lock on the right or bottom alone shifts the rectangle by the growth, 20 + 100 = 120.
    // Locks on two opposite edges keep the near edge and add the growth to the size, 80 + 100 =
    // 180.
    const QSize design(400, 300), actual(500, 350); // 100 wider, 50 higher
    const QRect r(20, 30, 80, 26);
    const struct {
        const char *name;
        controls::Locks locks;
        QRect expected;
    } cases[] = {
        {"none: stays", {}, r},
        {"top left: stays", controls::kLockTopLeft, r},
        {"right: moves right", Lock::Right, QRect(120, 30, 80, 26)},
        {"left and right: widens", Lock::Left | Lock::Right, QRect(20, 30, 180, 26)},
        {"bottom: moves down", Lock::Bottom, QRect(20, 80, 80, 26)},
        {"right and bottom: the corner", Lock::Right | Lock::Bottom, QRect(120, 80, 80, 26)},
        {"all four: grows both ways", controls::kLockAll, QRect(20, 30, 180, 76)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(controls::AnchorLayout::place(r, c.locks, design, actual), c.expected);
        // At the design size nothing has grown, so each set of locks must hand the rectangle back
        // unchanged.
        EXPECT_EQ(controls::AnchorLayout::place(r, c.locks, design, design), r);
    }
    // Shrunk below the design size, a stretched control never turns inside out.
    EXPECT_EQ(controls::AnchorLayout::place(r, controls::kLockAll, design, {100, 100}).size(), QSize(0, 0));
}

// The place is a function of the size alone: any path of resizes ends where the size says.
TEST(AnchorLayout, AnyPathOfResizesEndsAtTheDesignedPlace)
{
    QWidget page;
    auto *layout = new controls::AnchorLayout(&page, {455, 477});
    auto *text = new QTextEdit;
    layout->add(text, {6, 154, 443, 280}, controls::kLockAll);
    auto *button = new PushButtonCrossPlatform("Agree");
    layout->add(button, {369, 443, 80, 26}, controls::Lock::Right | controls::Lock::Bottom);
    page.resize(455, 477);
    page.show();
    EXPECT_EQ(button->geometry(), QRect(369, 449, 80, 20)); // opened 20 high, bottom kept
    // The layout has to adopt the button's own adjustment as its design place, or the next resize
    // would bring back the 26 high rectangle.
    EXPECT_EQ(layout->designRect(button), QRect(369, 449, 80, 20));
    // The path goes far larger, then below the locked margins, and ends at the design size. A
    // layout that added up the differences between sizes would lose what was cut off at 10 x 10.
    for (const QSize size : {QSize(1920, 1080), QSize(10, 10), QSize(455, 900), QSize(700, 477), QSize(455, 477)}) {
        page.resize(size);
        // Qt may post layout work as events, so each size is settled before the next one arrives.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(text->geometry(), QRect(6, 154, 443, 280));
    EXPECT_EQ(button->geometry(), QRect(369, 449, 80, 20));
    // An invalid hint counts as zero: the layout must ask for no minimum size of the page.
    EXPECT_EQ(page.minimumSizeHint().isValid() ? page.minimumSizeHint() : QSize(0, 0), QSize(0, 0));
}

TEST(StaticTextHeight, MeasuresWrappedLinesInTheLabelsFont)
{
    QLabel label;
    label.resize(60, 10);
    label.setText("word");
    const int one = StaticTextHeight::ReturnStaticTextHeight(label);
    label.setText("word word word word word word word word word word");
    const int many = StaticTextHeight::ReturnStaticTextHeight(label);
    // The line count depends on the platform's font, so this is a lower bound and not an exact
    // height.
    EXPECT_GE(many, 3 * one);
    QFont big = label.font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    label.setFont(big);
    EXPECT_GT(StaticTextHeight::ReturnStaticTextHeight(label), many);
    EXPECT_EQ(label.height(), 10); // the label itself is not changed
}

} // namespace
