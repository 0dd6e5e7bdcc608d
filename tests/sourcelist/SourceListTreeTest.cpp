// Sections, rows, items by index and the error state of every operation.
#include "SourceListFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sourcelist_test;

namespace {

// Exercises the operations of SourceListTree and checks the visible rows, the error code and
// message, and the events raised. Positions are given as a section name followed by an index for
// each level, where -1 means the level is not used. A call that succeeds clears the error of the
// one before, so the state can be read straight after each call. This list is the row picture of
// fillLikeAdvancedPage and has to change with it; tests compare against it to show that nothing
// moved.
const QStringList kAdvancedRows = {"LIBRARY", "Music", "Movies", "Podcasts", "PLAYLISTS", "Party", "Road"};

TEST(SourceListTree, OpensEmptyAndClean)
{
    RecordingList list;
    EXPECT_EQ(list.SectionCount(), 0);
    EXPECT_EQ(list.ErrorCode(), 0);
    EXPECT_TRUE(list.ErrorMessage().isEmpty());
    // Zero is also what an insert at the front gives, so the value alone does not tell whether
    // anything was ever inserted.
    EXPECT_EQ(list.LastItemIndex(), 0);
    EXPECT_EQ(list.Style(), 0);
    EXPECT_EQ(list.DefaultRowHeight(), 20);
    EXPECT_EQ(list.Root()->Name, "root");
    EXPECT_EQ(SourceListTree::EjectIcon().toUtf8(), QByteArray("\xE2\x8F\x8F"));
}

TEST(SourceListTree, RowsFollowTheTreeInWalkOrder)
{
    RecordingList list;
    fillLikeAdvancedPage(list);
    EXPECT_EQ(list.rows(), kAdvancedRows);
    EXPECT_EQ(list.ItemAtRowNumber(0)->Name, "LIBRARY");
    // Section names are matched without regard to case, while the stored spelling is kept.
    EXPECT_EQ(list.GetSection("playlists")->Name, "PLAYLISTS");
    EXPECT_EQ(list.ItemAtRowNumber(6)->Name, "Road");
    EXPECT_EQ(list.ErrorCode(), ErrNone);
    // The nearest invalid values on both sides of the seven rows 0 to 6.
    for (int row : {-1, 7}) {
        EXPECT_EQ(list.ItemAtRowNumber(row), nullptr);
        EXPECT_EQ(list.ErrorCode(), ErrInvalidRow);
        EXPECT_EQ(list.ErrorMessage(), "ItemAtRowNumber: invalid row number");
    }
    EXPECT_EQ(list.RowNumberOfItem(nullptr), -1);
    EXPECT_EQ(list.ErrorMessage(), "RowNumberOfItem: item = nil.");
}

// Every refusal: code, message, and nothing changed.
TEST(SourceListTree, RefusalsReportCodeAndMessageAndChangeNothing)
{
    // A typed null that serves as item and as section. The lambdas capture it by reference, so it
    // must outlive the table.
    const SourceListItemPtr none;
    struct Case {
        const char *what;
        std::function<void(RecordingList &)> call;
        // Written as plain numbers in the table, so giving an error constant another value fails
        // here.
        int code;
        QString message;
    };
    // Where two things are wrong, the code shows which check comes first. AppendItem looks at the
    // item before the section, so nil into X gives 5; InsertItem looks up the section first and
    // gives 4. An insert index may equal the count but not exceed it: LIBRARY has three items, so
    // 3 would append and 4 is refused. Appending or inserting below an item that does not exist
    // gives 7, while a bad position among existing siblings gives 10.
    const Case cases[] = {
        {"append empty section", [](auto &l) { l.AppendSection("", true, true); }, 3, "Section names cannot be nil."},
        {"append duplicate", [](auto &l) { l.AppendSection("library", true, true); }, 1,
         "Section names must be unique within a source list."},
        {"insert empty section at -1", [](auto &l) { l.InsertEmptySection("X", -1, true); }, 10,
         "Cannot insert section as specified index is invalid."},
        {"insert empty section past end", [](auto &l) { l.InsertEmptySection("X", 3, true); }, 10,
         "Cannot insert section as specified index is invalid."},
        {"insert section without node", [&](auto &l) { l.InsertSection(none, 0); }, 5,
         "Unable to insert the passed item as item = nil."},
        {"get missing", [](auto &l) { l.GetSection("Movies"); }, 4, "There is no section named \"Movies\"."},
        {"expand missing", [](auto &l) { l.ExpandSection("X"); }, 4,
         "Unable to expand section \"X\" as there is no section with this name in the source list."},
        {"collapse missing", [](auto &l) { l.CollapseSection("X"); }, 4,
         "Unable to collapse section \"X\" as there is no section with this name in the source list."},
        {"collapse fixed", [](auto &l) { l.CollapseSection("LIBRARY"); }, 6, "Section \"LIBRARY\" is not collapsible."},
        {"remove missing section", [](auto &l) { l.RemoveSection("X"); }, 4,
         "Cannot remove section named \"X\" as it does not exist in the source list."},
        {"append nil to missing section", [&](auto &l) { l.AppendItem(none, "X", -1, -1); }, 5,
         "Unable to append the passed item as item = nil."},
        {"append nameless without icon",
         [](auto &l) {
             // Name and icon are both missing; code 8 instead of 9 shows that the name is checked
             // first.
             auto n = node("");
             n->Icon = QImage();
             l.AppendItem(n, "LIBRARY", -1, -1);
         },
         8, "Invalid item name."},
        {"append without icon",
         [](auto &l) {
             // The node helper always supplies an icon, so it has to be taken away to reach this
             // check.
             auto n = node("n");
             n->Icon = QImage();
             l.AppendItem(n, "LIBRARY", -1, -1);
         },
         9, "You must specify an icon for this item."},
        {"append to missing section", [](auto &l) { l.AppendItem(node("n"), "X", -1, -1); }, 4,
         "Unable to append the passed item to the section named \"X\" as this section does not exist in the source "
         "list."},
        {"append at -1, 0", [](auto &l) { l.AppendItem(node("n"), "LIBRARY", -1, 0); }, 7,
         "Invalid Level1Index parameter."},
        {"append under a missing level-1 item", [](auto &l) { l.AppendItem(node("n"), "LIBRARY", 3, -1); }, 7,
         "Invalid Level1Index parameter."},
        {"append under a missing level-2 item", [](auto &l) { l.AppendItem(node("n"), "LIBRARY", 0, 0); }, 7,
         "Invalid Level2Index parameter."},
        {"insert nil into missing section", [&](auto &l) { l.InsertItem(none, "X", 0, -1, -1); }, 4,
         "Unable to insert item as the section named \"X\" does not exist in the source list."},
        {"insert nil", [&](auto &l) { l.InsertItem(none, "LIBRARY", 0, -1, -1); }, 5,
         "Unable to insert the passed item as item = nil."},
        {"insert nameless", [](auto &l) { l.InsertItem(node(""), "LIBRARY", 0, -1, -1); }, 8,
         "Unable to insert item as it's name is invalid"},
        {"insert level 1 past end", [](auto &l) { l.InsertItem(node("n"), "LIBRARY", 4, -1, -1); }, 10,
         "Unable to insert item as Level1Index is invalid."},
        {"insert level 1 at -1", [](auto &l) { l.InsertItem(node("n"), "LIBRARY", -1, -1, -1); }, 10,
         "Unable to insert item as Level1Index is invalid."},
        {"insert level 2 under missing item", [](auto &l) { l.InsertItem(node("n"), "LIBRARY", 3, 0, -1); }, 7,
         "Invalid Level1Index."},
        {"insert level 2 past end", [](auto &l) { l.InsertItem(node("n"), "LIBRARY", 0, 1, -1); }, 10,
         "Unable to insert item as Level2Index is invalid."},
        {"insert level 3 under childless item", [](auto &l) { l.InsertItem(node("n"), "LIBRARY", 0, 0, 0); }, 11,
         "There is no item at the specified Level2Index."},
        {"remove from missing section", [](auto &l) { l.RemoveItem("X", 0, -1, -1); }, 4,
         "Unable to remove item as the section named \"X\" does not exist in the source list."},
        {"remove missing level 1", [](auto &l) { l.RemoveItem("LIBRARY", 3, -1, -1); }, 11,
         "There is no item at the specified Level1Index."},
        {"remove under missing level 1", [](auto &l) { l.RemoveItem("LIBRARY", 3, 0, -1); }, 7, "Invalid Level1Index."},
        {"remove missing level 2", [](auto &l) { l.RemoveItem("LIBRARY", 0, 0, -1); }, 11,
         "There is no item at the specified Level2Index."},
        {"remove nil", [&](auto &l) { l.RemoveItem(none); }, 5,
         "Unable to remove item from source list as item = nil."},
        {"remove root", [](auto &l) { l.RemoveItem(l.Root()); }, 12, "You cannot remove the root item."},
        {"remove stranger", [](auto &l) { l.RemoveItem(node("Music")); }, 14,
         "Unable to remove item as it is not present in the source list."},
        {"expand item in missing section", [](auto &l) { l.ExpandItemAtIndex(false, "X", 0, -1); }, 4,
         "There is no section named \"X\" in the source list."},
        {"expand item -1", [](auto &l) { l.ExpandItemAtIndex(false, "LIBRARY", -1, -1); }, 10, "Invalid Level1Index."},
        {"collapse missing level 2", [](auto &l) { l.CollapseItemAtIndex(false, "LIBRARY", 0, 9); }, 10,
         "Invalid Level1Index."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingList list;
        fillLikeAdvancedPage(list);
        list.ItemAtRowNumber(99); // a stale error must not survive the next call
        c.call(list);
        EXPECT_EQ(list.ErrorCode(), c.code);
        EXPECT_EQ(list.ErrorMessage(), c.message);
        // The list was filled anew for this case, so equal rows mean that the refused call left
        // the tree as it was.
        EXPECT_EQ(list.rows(), kAdvancedRows);
        EXPECT_EQ(list.LastItemIndex(), 1); // from the last AppendItem into PLAYLISTS
        EXPECT_TRUE(list.events.isEmpty());
    }
}

TEST(SourceListTree, RemoveItemOnAnEmptyListReportsIt)
{
    RecordingList list;
    // The node is a stranger as well, but the empty list is reported before any search for it.
    list.RemoveItem(node("a"));
    EXPECT_EQ(list.ErrorCode(), ErrEmptyList);
    EXPECT_EQ(list.ErrorMessage(), "Unable to remove item as the source list is empty.");
}

TEST(SourceListTree, CollapsingAndExpandingSectionsRebuildsRowsAndRaisesEvents)
{
    RecordingList list;
    fillLikeAdvancedPage(list);
    list.CollapseSection("PLAYLISTS");
    // A second collapse changes no rows and is no error, yet raises its event again.
    list.CollapseSection("PLAYLISTS");
    EXPECT_EQ(list.rows(), QStringList({"LIBRARY", "Music", "Movies", "Podcasts", "PLAYLISTS"}));
    // An item hidden in a collapsed section has no row. Here -1 comes without an error, unlike the
    // -1 for a null item, so callers need ErrorCode to tell the two apart.
    EXPECT_EQ(list.RowNumberOfItem(list.GetSection("PLAYLISTS")->Children[0].get()), -1);
    EXPECT_EQ(list.ErrorCode(), ErrNone);
    list.ExpandSection("playlists");
    EXPECT_EQ(list.rows(), kAdvancedRows);
    EXPECT_EQ(list.events, QStringList({"Collapsed PLAYLISTS", "Collapsed PLAYLISTS", "Expanded PLAYLISTS"}));

    list.events.clear();
    list.CollapseItemAtRow(0); // the fixed LIBRARY stays open but still reports
    EXPECT_EQ(list.rows(), kAdvancedRows);
    // Leaves an invalid row error behind on purpose. The next call clears it and ignores its own
    // row 999 without an error or an event.
    list.ItemAtRowNumber(-5);
    list.ExpandItemAtRow(999);
    EXPECT_EQ(list.ErrorCode(), ErrNone);
    EXPECT_EQ(list.events, QStringList({"Collapsed LIBRARY"}));
}

TEST(SourceListTree, SectionsInsertRemoveAndClear)
{
    RecordingList list;
    fillLikeAdvancedPage(list);
    list.InsertEmptySection("DEVICES", 1, true);
    // The index counts sections, not rows: DEVICES is section 1, but LIBRARY and its three items
    // come first, which makes it row 4.
    EXPECT_EQ(list.RowNumberOfItem(list.GetSection("DEVICES").get()), 4);
    EXPECT_EQ(list.LastItemIndex(), 1);
    // Three sections exist now, so index 3 equals the count and appends. With only two sections
    // the same index is refused.
    list.InsertEmptySection("LAST", 3, false);
    EXPECT_EQ(list.rows().last(), "LAST");

    auto folded = node("SHARED");
    folded->Children.push_back(node("child"));
    folded->Collapsible = true; // Expanded never written: inserted collapsed
    // The node helper does not set Section; the insert does. As the node is collapsed, its child
    // gets no row and LIBRARY follows directly.
    list.InsertSection(folded, 0);
    EXPECT_EQ(list.rows().first(), "SHARED");
    EXPECT_EQ(list.rows()[1], "LIBRARY");
    EXPECT_TRUE(folded->Section);

    // The items of a section leave together with it.
    list.RemoveSection("library");
    EXPECT_FALSE(list.rows().contains("Music"));
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.SectionCount(), 0);
    EXPECT_FALSE(list.SectionWithNameExists("PLAYLISTS"));
    EXPECT_EQ(list.ErrorCode(), ErrNone);
    EXPECT_EQ(list.LastItemIndex(), 0); // from the last successful insert, not reset
}

TEST(SourceListTree, ItemsAppendAndInsertAtEveryLevel)
{
    RecordingList list;
    fillLikeAdvancedPage(list);
    auto sub = node("Sub");
    // Given a child and the section flag on purpose, to show that appending at level 2 resets
    // both.
    sub->Children.push_back(node("stale"));
    sub->Section = true;
    list.AppendItem(sub, "LIBRARY", 0, -1); // level 2 under Music: children emptied
    EXPECT_EQ(sub->Level, 2);
    EXPECT_TRUE(sub->Children.empty());
    EXPECT_FALSE(sub->Section);
    EXPECT_TRUE(sub->Collapsible);
    EXPECT_EQ(list.LastItemIndex(), 0);
    // Music was never expanded, so its child shows only once it is.
    EXPECT_EQ(list.rows(), kAdvancedRows);
    // The first argument tells whether the children are opened too; the indexes 0, -1 mean the
    // level-1 item itself.
    list.ExpandItemAtIndex(false, "LIBRARY", 0, -1);
    EXPECT_EQ(list.rows(),
              QStringList({"LIBRARY", "Music", "Sub", "Movies", "Podcasts", "PLAYLISTS", "Party", "Road"}));

    auto deep = node("Deep");
    // Music, then Sub: two parent indexes make this a level-3 item. That is the deepest level, so
    // it is not collapsible.
    list.AppendItem(deep, "LIBRARY", 0, 0);
    EXPECT_EQ(deep->Level, 3);
    EXPECT_FALSE(deep->Collapsible);
    // Music is open but Sub is not, and a row needs every ancestor open.
    EXPECT_FALSE(list.rows().contains("Deep"));
    list.ExpandItemAtIndex(false, "LIBRARY", 0, 0);
    EXPECT_EQ(list.rows().indexOf("Deep"), 3);

    auto first = node("First");
    first->Collapsible = false;
    list.InsertItem(first, "PLAYLISTS", 0, -1, 7); // the 7 is not read
    EXPECT_EQ(first->Level, 1);
    EXPECT_FALSE(first->Collapsible); // insertion leaves it alone
    EXPECT_EQ(list.LastItemIndex(), 0);
    auto last = node("Last");
    // PLAYLISTS holds First, Party and Road by now, so index 3 equals the count and puts the item
    // at the end.
    list.InsertItem(last, "PLAYLISTS", 3, -1, -1);
    EXPECT_EQ(list.rows().mid(list.rows().indexOf("PLAYLISTS")),
              QStringList({"PLAYLISTS", "First", "Party", "Road", "Last"}));
    auto third = node("Third");
    // With all three indexes given, the last is the position among Sub's children, so Third lands
    // in front of Deep.
    list.InsertItem(third, "LIBRARY", 0, 0, 0);
    EXPECT_EQ(third->Level, 3);
    EXPECT_EQ(list.GetSection("LIBRARY")->Children[0]->Children[0]->Children[0], third);
}

TEST(SourceListTree, ItemsRemoveByPositionAndByReference)
{
    RecordingList list;
    fillLikeAdvancedPage(list);
    auto child = node("Child");
    list.AppendItem(child, "LIBRARY", 0, -1);
    list.RemoveItem("LIBRARY", 0, -1, 3); // the 3 is not read: Music goes with its child
    EXPECT_EQ(list.rows(), QStringList({"LIBRARY", "Movies", "Podcasts", "PLAYLISTS", "Party", "Road"}));

    // By reference at any depth; the rows follow at once, no stale row stays behind.
    auto party = list.GetSection("PLAYLISTS")->Children[0];
    // The shared pointer keeps the node alive after its removal, so that its row can still be
    // asked for below.
    list.RemoveItem(party);
    EXPECT_EQ(list.ErrorCode(), ErrNone);
    EXPECT_TRUE(list.ErrorMessage().isEmpty());
    EXPECT_EQ(list.rows(), QStringList({"LIBRARY", "Movies", "Podcasts", "PLAYLISTS", "Road"}));
    EXPECT_EQ(list.RowNumberOfItem(party.get()), -1);

    list.RemoveItem(list.GetSection("LIBRARY")); // a section by reference
    EXPECT_EQ(list.rows(), QStringList({"PLAYLISTS", "Road"}));
}

TEST(SourceListTree, ExpandItemAtIndexWithChildrenOpensTheWholeSubtree)
{
    RecordingList list;
    fillLikeAdvancedPage(list);
    list.AppendItem(node("A"), "LIBRARY", 0, -1);
    list.AppendItem(node("B"), "LIBRARY", 0, 0);
    // With true, A is opened along with Music; with false, B would stay hidden below A.
    list.ExpandItemAtIndex(true, "LIBRARY", 0, -1);
    EXPECT_EQ(list.rows().mid(0, 4), QStringList({"LIBRARY", "Music", "A", "B"}));
    list.CollapseItemAtIndex(false, "LIBRARY", 0, -1);
    EXPECT_EQ(list.rows().mid(0, 3), QStringList({"LIBRARY", "Music", "Movies"}));
    // Opening and closing items by index is silent, whereas CollapseSection and ExpandSection
    // raise events.
    EXPECT_TRUE(list.events.isEmpty());
}

// The rows follow three item levels; a node that would bring deeper ones is refused, so rows
// and nodes never drift apart.
TEST(SourceListTree, RefusesNodesDeeperThanThreeItemLevels)
{
    RecordingList list;
    fillLikeAdvancedPage(list);
    // Returns the top and the deepest node of a three-level chain, so that a test can hang a
    // fourth level below it.
    auto chain = [] {
        auto top = node("t1");
        auto n2 = node("t2"), n3 = node("t3");
        top->Children.push_back(n2);
        n2->Children.push_back(n3);
        return std::pair{top, n3};
    };
    // The leaf is kept for the end of the test, where it receives a child behind the list's back.
    auto [fits, fitsLeaf] = chain();
    list.InsertItem(fits, "LIBRARY", 0, -1, -1); // levels 1, 2, 3
    EXPECT_EQ(list.ErrorCode(), ErrNone);

    auto [tooDeep, leaf] = chain();
    // As a level-1 item t1 would now put t4 on level 4, one too many.
    leaf->Children.push_back(node("t4"));
    // Taken after the chain that fits went in, so it includes that chain's t1 row.
    const QStringList before = list.rows();
    list.InsertItem(tooDeep, "LIBRARY", 0, -1, -1);
    EXPECT_EQ(list.ErrorCode(), ErrBadLevelIndex);
    // The same node is accepted here because t1 becomes the section and t2 to t4 take levels 1 to
    // 3.
    list.InsertSection(tooDeep, 0); // three item levels below a section are fine
    EXPECT_EQ(list.ErrorCode(), ErrNone);
    // Finds sections only: the item of the same name in LIBRARY stays, as the comparison of rows
    // below confirms.
    list.RemoveSection("t1");
    // A fresh chain, because the previous one has been turned into a section.
    auto [again, againLeaf] = chain();
    againLeaf->Children.push_back(node("t4"));
    // Appending measures the depth of the whole subtree just as inserting does, although the node
    // itself would be at level 1.
    list.AppendItem(again, "PLAYLISTS", -1, -1);
    EXPECT_EQ(list.ErrorCode(), ErrBadLevelIndex);
    EXPECT_EQ(list.rows(), before);

    // Filled in by hand past the limit: the deeper nodes get no rows and every row still
    // maps to the node it shows.
    fitsLeaf->Children.push_back(node("hand-made"));
    // Index 0 is the first chain, inserted in front of Music. Opening it all the way down would
    // reveal the added node if it had a row.
    list.ExpandItemAtIndex(true, "LIBRARY", 0, -1);
    EXPECT_FALSE(list.rows().contains("hand-made"));
    // Both ways from a row number to its node must agree; a deep node counted by only one of them
    // would shift the rows after it.
    for (int row = 0; row < list.ListCount(); ++row)
        EXPECT_EQ(list.ItemAtRowNumber(row).get(), list.RowNode(row));
}

} // namespace
