// The node of the source list's tree on its own.
#include "SourceListFixture.h"

#include <gtest/gtest.h>

using namespace sourcelist_test;

namespace {

// Checks TavoSourceListItem without a list around it: defaults, expansion, badge arithmetic,
// counting, removal and the search for the section. The helper links a child in both directions
// and writes its level by hand, without checking that the level fits the depth. Parent does not
// keep its node alive, so a test has to hold the upper nodes itself.
void attach(const SourceListItemPtr &parent, const SourceListItemPtr &child, int level)
{
    child->Parent = parent;
    child->Level = level;
    parent->Children.push_back(child);
}

TEST(SourceListItem, NewNodeReadsItsDefaults)
{
    TavoSourceListItem item;
    // A node whose expansion was never written reads collapsed, even if it is not collapsible; the
    // rule that such a node is open shows only after SetExpanded.
    EXPECT_FALSE(item.Expanded());
    EXPECT_EQ(item.BadgeColor(), 0x99AAC5u);
    EXPECT_EQ(item.BadgeWidth(digitWidth), 0);
    EXPECT_EQ(item.NumberOfChildren(), 0);
    EXPECT_EQ(item.TotalBadgeCount(), 0);
    EXPECT_EQ(item.MySection(), nullptr);
    EXPECT_EQ(item.IndexInParent(), -1);
    EXPECT_TRUE(item.ShowBadge);
    EXPECT_TRUE(item.ButtonActive);
    EXPECT_TRUE(item.AllowChildDragReordering);
}

TEST(SourceListItem, OnlyACollapsibleNodeCanReadCollapsed)
{
    struct Case {
        bool collapsible, written, reads;
    } cases[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.collapsible << c.written);
        TavoSourceListItem item;
        item.Collapsible = c.collapsible;
        item.SetExpanded(c.written);
        EXPECT_EQ(item.Expanded(), c.reads);
    }
}

TEST(SourceListItem, BlackBadgeColourReadsAsTheDefault)
{
    TavoSourceListItem item;
    // Zero stands for no colour chosen, so pure black cannot be set; 0x000001 is the darkest blue
    // kept as written.
    item.SetBadgeColor(0x000000);
    EXPECT_EQ(item.BadgeColor(), 0x99AAC5u);
    item.SetBadgeColor(0x000001);
    EXPECT_EQ(item.BadgeColor(), 0x000001u);
}

TEST(SourceListItem, BadgeShowsOwnCountExpandedAndTheTotalCollapsed)
{
    auto parent = node("p", 2);
    parent->Collapsible = true;
    attach(parent, node("a", 3), 2);
    attach(parent, node("b", 4), 2);
    EXPECT_EQ(parent->TotalBadgeCount(), 9);
    // Collapsed, the node adds its children's 3 + 4 to its own count: 2 gives 9, 10 gives 17 and
    // needs two digits. Expanded, it shows its own count, and with 0 there is no badge and no
    // width.
    struct Case {
        bool expanded;
        int own, width, shown;
    } cases[] = {
        {false, 2, 7 + 15, 9}, {true, 2, 7 + 15, 2}, {true, 0, 0, 0}, {false, 0, 7 + 15, 7}, {false, 10, 14 + 15, 17}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.expanded << " own " << c.own);
        parent->BadgeCount = c.own;
        parent->SetExpanded(c.expanded);
        EXPECT_EQ(parent->BadgeWidth(digitWidth), c.width);
        EXPECT_EQ(parent->ShownBadgeCount(), c.shown);
    }
}

TEST(SourceListItem, CountsEveryDescendant)
{
    auto root = node("r");
    auto a = node("a");
    attach(root, a, 1);
    attach(root, node("b"), 1);
    for (const char *name : {"x", "y", "z"})
        attach(a, node(name), 2);
    // Two children plus three grandchildren; the root itself is not counted.
    EXPECT_EQ(root->NumberOfChildren(), 5);
    EXPECT_EQ(root->SubtreeDepth(), 2);
}

TEST(SourceListItem, RemoveChildFindsANodeAtAnyDepthByIdentity)
{
    auto root = node("r");
    auto a = node("a");
    auto grandchild = node("g");
    attach(root, a, 1);
    attach(a, grandchild, 2);
    auto twin = node("g"); // same name, different node

    EXPECT_EQ(root->RemoveChild(nullptr), ErrNilItem);
    // A node without children answers with the empty list error before it looks for the item.
    EXPECT_EQ(grandchild->RemoveChild(a.get()), ErrEmptyList);
    EXPECT_EQ(root->RemoveChild(twin.get()), ErrItemNotPresent);
    EXPECT_EQ(a->Children.size(), 1u);
    // The call goes to the root, but the list that shrinks is that of a, the real parent.
    EXPECT_EQ(root->RemoveChild(grandchild.get()), ErrNone);
    EXPECT_TRUE(a->Children.empty());
    // Taken out, it still names its old parent but is no longer among its children.
    EXPECT_EQ(grandchild->Parent.lock(), a);
    EXPECT_EQ(grandchild->IndexInParent(), -1);
}

TEST(SourceListItem, ExpandAndCollapseChildrenReachEveryDepth)
{
    auto root = node("r");
    auto a = node("a");
    auto b = node("b");
    auto c = node("c");
    attach(root, a, 1);
    attach(a, b, 2);
    attach(b, c, 3);
    a->Collapsible = true;
    c->Collapsible = true; // b stays not collapsible
    root->ExpandChildren();
    for (auto *n : {a.get(), b.get(), c.get()})
        EXPECT_TRUE(n->Expanded());
    // The walk passes through b, which cannot collapse, and still closes c below it.
    root->CollapseChildren();
    EXPECT_FALSE(a->Expanded());
    EXPECT_TRUE(b->Expanded());
    EXPECT_FALSE(c->Expanded());
    EXPECT_FALSE(root->Expanded()); // its own state is not touched
}

TEST(SourceListItem, MySectionFollowsLevelAndParents)
{
    auto section = node("S");
    section->Section = true;
    auto l1 = node("1");
    auto l2 = node("2");
    auto l3 = node("3");
    attach(section, l1, 1);
    attach(l1, l2, 2);
    attach(l2, l3, 3);
    EXPECT_EQ(section->MySection(), nullptr);
    EXPECT_EQ(l1->MySection(), section);
    EXPECT_EQ(l2->MySection(), section);
    EXPECT_EQ(l3->MySection(), section);
    // The parent links still lead to the section, yet the result is null: the search depends on a
    // correct Level from 1 to 3 as well as on Parent.
    l3->Level = 4;
    EXPECT_EQ(l3->MySection(), nullptr);
    EXPECT_EQ(l2->IndexInParent(), 0);
}

} // namespace
