// What clicks, double clicks, drops, hover and keys do to the source list, without a screen.
#include "SourceListFixture.h"

#include <gtest/gtest.h>

using namespace sourcelist_test;

namespace {

// Feeds presses, drags, mouse positions and keys into a RecordingList and compares the return
// value, the recorded events, the rows and the selection. Rows are addressed by number, so the
// trees built by the fill helpers fix the numbers used in the tests, and a change to a helper
// shifts them. W repeats the view width that RecordingList sets; positions near the right edge are
// written relative to it and would miss if the two differed.
constexpr int W = 200;

// LIBRARY(0) Music(1) Sub(2) Movies(3) Podcasts(4) PLAYLISTS(5) Party(6) Road(7); Music is open
// with a level-2 child, Party has a custom button, Road an eject button.
void fillWithButtons(RecordingList &list)
{
    fillLikeAdvancedPage(list);
    // Level-1 index 0 is Music. Once Music is expanded, Sub takes row 2 and the rows after it move
    // down by one, for example Movies from 2 to 3.
    list.AppendItem(node("Sub"), "LIBRARY", 0, -1);
    list.ExpandItemAtIndex(false, "LIBRARY", 0, -1);
    auto party = list.GetSection("PLAYLISTS")->Children[0];
    party->Button = true;
    party->ButtonImage = QImage(16, 16, QImage::Format_ARGB32);
    list.GetSection("PLAYLISTS")->Children[1]->SetEjectButton(true);
}

TEST(SourceListInput, ClicksBecomeTheirEvents)
{
    struct Case {
        const char *what;
        int style, row, x, y;
        bool contextual;
        QStringList events;
        // The return value of MousePress. When true, the press is used up and the selection stays
        // at -1; when false, the row pressed becomes selected, unless it lies past the end.
        bool consumed;
        int selectedAfter;
    };
    // Style 0 folds a section by a band at the right edge, styles 1 and 2 by a triangle on the
    // left. Style 2 draws it indented, so x 7 hits it and x 16 is already beside it. A contextual
    // press wins over the hide band and the eject button. Item triangles use up the press without
    // raising an event, unlike section triangles.
    const Case cases[] = {
        {"hide band collapses", 0, 5, W - 20, 10, false, {"Collapsed PLAYLISTS"}, false, 5},
        {"header elsewhere", 0, 5, 50, 10, false, {}, false, 5},
        {"contextual header", 0, 5, W - 20, 10, true, {"Contextual PLAYLISTS"}, true, -1},
        {"fixed header band", 0, 0, W - 20, 10, false, {}, false, 0},
        {"triangle style 1", 1, 5, 5, 10, false, {"Collapsed PLAYLISTS"}, true, -1},
        {"left of name style 1", 1, 5, 0, 10, false, {}, true, -1},
        {"indented triangle where drawn", 2, 5, 7, 10, false, {"Collapsed PLAYLISTS"}, true, -1},
        {"right of indented triangle", 2, 5, 16, 10, false, {}, false, 5},
        {"item", 0, 3, 80, 10, false, {"Selected Movies"}, false, 3},
        {"contextual item", 0, 3, 80, 10, true, {"Contextual Movies"}, true, -1},
        {"eject band", 0, 7, W - 10, 10, false, {"Eject Road"}, true, -1},
        {"eject band contextual", 0, 7, W - 10, 10, true, {"Contextual Road"}, true, -1},
        {"custom button", 0, 6, W - 10, 10, false, {"Button Party"}, true, -1},
        {"beside custom button", 0, 6, W - 30, 10, false, {"Selected Party"}, false, 6},
        {"level-2 triangle", 0, 2, 20, 10, false, {}, true, -1},
        {"left of level-2 item", 0, 2, 10, 10, false, {}, true, -1},
        {"level-1 triangle collapses Music", 0, 1, 5, 10, false, {}, true, -1},
        {"past the last row", 0, 8, 50, 10, false, {}, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, since a press can fold rows or move the selection.
        RecordingList list;
        fillWithButtons(list);
        list.SetStyle(c.style);
        EXPECT_EQ(list.MousePress(c.row, c.x, c.y, c.contextual), c.consumed);
        EXPECT_EQ(list.events, c.events);
        EXPECT_EQ(list.ListIndex(), c.selectedAfter);
    }
}

TEST(SourceListInput, TogglesChangeTheRows)
{
    RecordingList list;
    fillWithButtons(list);
    // Folding hides Party and Road, 8 - 2 = 6 rows. The header stays at row 5, so the same press
    // opens it again.
    list.MousePress(5, W - 20, 10, false);
    EXPECT_EQ(list.ListCount(), 6);
    list.MousePress(5, W - 20, 10, false);
    EXPECT_EQ(list.ListCount(), 8);
    EXPECT_EQ(list.events, QStringList({"Collapsed PLAYLISTS", "Expanded PLAYLISTS"}));
    list.MousePress(1, 5, 10, false); // Music's triangle
    EXPECT_FALSE(list.rows().contains("Sub"));
}

TEST(SourceListInput, InactiveButtonLetsTheClickSelect)
{
    RecordingList list;
    fillWithButtons(list);
    // At this same spot an active button uses up the press and raises its own event.
    list.GetSection("PLAYLISTS")->Children[0]->ButtonActive = false;
    EXPECT_FALSE(list.MousePress(6, W - 10, 10, false));
    EXPECT_EQ(list.events, QStringList({"Selected Party"}));
}

TEST(SourceListInput, DoubleClickOnlyForTheNodeStillClickedAndPresent)
{
    RecordingList list;
    fillWithButtons(list);
    // No press came before, so there is no clicked node to match and nothing is raised.
    list.DoubleClick(3);
    EXPECT_TRUE(list.events.isEmpty());
    list.MousePress(3, 80, 10, false);
    list.DoubleClick(3);
    list.DoubleClick(4); // another row than the one clicked
    EXPECT_EQ(list.events, QStringList({"Selected Movies", "Double Movies"}));

    list.events.clear();
    // The shared pointer keeps the node alive after its removal, for the comparison at the end.
    const SourceListItemPtr movies = list.ItemAtRowNumber(3);
    list.RemoveItem(movies);
    list.DoubleClick(3); // the row now shows Podcasts
    list.DoubleClick(-1);
    EXPECT_TRUE(list.events.isEmpty());
    // The removed node is still remembered as the last one clicked, so a double click must also
    // compare it with what the row shows now.
    EXPECT_EQ(list.LastItemClicked(), movies);
}

// Section S (reorderable) holds A, B, C; section F does not allow reordering.
void fillForDrag(RecordingList &list)
{
    // Gives the rows S(0) A(1) B(2) C(3) F(4) X(5) Y(6) that the drag tests count on.
    list.AppendSection("S", true, true);
    for (const char *name : {"A", "B", "C"})
        list.AppendItem(node(name), "S", -1, -1);
    list.AppendSection("F", true, false);
    for (const char *name : {"X", "Y"})
        list.AppendItem(node(name), "F", -1, -1);
}

TEST(SourceListInput, DropsMoveSiblingsOrAreRefused)
{
    struct Case {
        const char *what;
        // Both are row numbers as they stand before the drop.
        int from, to;
        bool refused;
        QStringList rows;
    };
    const QStringList unchanged = {"S", "A", "B", "C", "F", "X", "Y"};
    // The direction decides the side: moving down, the item lands after the target, so A on C
    // gives B, C, A; moving up, it lands before it, so C on A gives C, A, B.
    const Case cases[] = {
        {"A down on C", 1, 3, false, {"S", "B", "C", "A", "F", "X", "Y"}},
        {"C up on A", 3, 1, false, {"S", "C", "A", "B", "F", "X", "Y"}},
        {"B on itself", 2, 2, true, unchanged},
        {"a section", 0, 2, true, unchanged},
        {"into another section", 1, 5, true, unchanged},
        {"within a fixed section", 5, 6, true, unchanged},
        {"onto a section row", 2, 0, true, unchanged},
        {"past the rows", 1, 40, true, unchanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingList list;
        fillForDrag(list);
        list.DragRow(c.from);
        // The event comes at the start of the drag, even for a section or a row whose drop will be
        // refused.
        EXPECT_EQ(list.events, QStringList({"Dragging " + list.rows()[c.from]}));
        EXPECT_EQ(list.DragReorderRows(c.to), c.refused);
        EXPECT_EQ(list.rows(), c.rows);
        // A completed drop clears the dragged item; a refused one leaves it set.
        EXPECT_EQ(list.ItemBeingDragged() == nullptr, !c.refused);
    }
}

TEST(SourceListInput, DropOnADeeperRowMovesBesideItsAncestor)
{
    RecordingList list;
    fillForDrag(list);
    list.AppendItem(node("C1"), "S", 2, -1);
    list.ExpandItemAtIndex(false, "S", 2, -1);
    ASSERT_EQ(list.rows().mid(0, 5), QStringList({"S", "A", "B", "C", "C1"}));
    list.DragRow(1);
    EXPECT_FALSE(list.DragReorderRows(4)); // A dropped on C's child lands after C
    // C1 lies one level below A, so its ancestor C is the sibling that counts. A moves down and
    // lands behind C together with its child.
    EXPECT_EQ(list.rows().mid(0, 5), QStringList({"S", "B", "C", "C1", "A"}));
}

TEST(SourceListInput, DropWithNothingDraggedIsRefused)
{
    RecordingList list;
    fillForDrag(list);
    // Row 1 exists; the invalid row reported here comes from the missing dragged item.
    EXPECT_TRUE(list.DragReorderRows(1));
    EXPECT_EQ(list.ErrorCode(), ErrInvalidRow);
}

TEST(SourceListInput, HoverCountsTheScrolledRows)
{
    RecordingList list;
    fillWithButtons(list);
    // Differs from the default of 20, with which the sum below would give row 4 instead of 3.
    list.SetDefaultRowHeight(25);
    EXPECT_EQ(list.ItemUnderMouse(), list.RowNode(0)); // before the first move: the top row
    list.SetScrollY(50);
    list.SetMousePosition(10, 30);
    EXPECT_EQ(list.ItemUnderMouse()->Name, "Movies"); // (30 + 50) / 25 = row 3
    // Handled apart from the arithmetic: -1 + 50 = 49 would otherwise fall into row 1.
    list.SetMousePosition(-1, -1);
    EXPECT_EQ(list.ItemUnderMouse(), nullptr);
    // (500 + 50) / 25 = 22, far past the eight rows.
    list.SetMousePosition(10, 500);
    EXPECT_EQ(list.ItemUnderMouse(), nullptr);
}

TEST(SourceListInput, NameWidthEndsBeforeWhatIsOnItsRight)
{
    RecordingList list;
    fillWithButtons(list);
    // The item is in no list; its own fields, the style and the view width are enough for the
    // result.
    TavoSourceListItem item;
    item.Level = 1;
    item.ShowBadge = false;
    EXPECT_EQ(list.NameMaxWidth(item), W - 35 - 5); // never past the right edge
    item.ShowBadge = true;
    item.BadgeCount = 12;
    item.SetExpanded(true);
    // Two digits of 7 plus 15 make a badge of 29, so 200 - 29 - 12 - 35 = 124 remain.
    EXPECT_EQ(list.NameMaxWidth(item), W - (14 + 15) - 12 - 35);
    item.SetEjectButton(true);
    // The eject button takes the place of the badge, so its 30 is subtracted instead of the
    // badge's 29 + 12.
    EXPECT_EQ(list.NameMaxWidth(item), W - 30 - 35);
    list.SetStyle(2); // level 1 is indented by 15 there
    EXPECT_EQ(list.NameMaxWidth(item), W - 30 - 50);
}

TEST(SourceListInput, KeyboardWalksItemRowsAndFoldsSections)
{
    RecordingList list;
    fillLikeAdvancedPage(list);
    list.KeyUp(); // from nothing, Up goes to the last stop
    EXPECT_EQ(list.ListIndex(), 6);
    list.events.clear();
    // Clearing the selection also sends the keys back to the start: the next Down begins at Music,
    // passing over the fixed LIBRARY header.
    list.SetListIndex(-1);

    list.KeyDown();
    list.KeyDown();
    list.KeyDown();
    EXPECT_EQ(list.ListIndex(), 3);
    list.KeyDown(); // onto the collapsible header: the keys rest there, nothing is selected
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.CurrentRow(), 4);
    list.KeyDown();
    EXPECT_EQ(list.ListIndex(), 5);
    list.KeyDown();
    list.KeyDown(); // already at the end
    EXPECT_EQ(list.ListIndex(), 6);
    // The header adds no event, and the extra Down at the end does not select Road twice.
    EXPECT_EQ(list.events, QStringList({"Selected Music", "Selected Movies", "Selected Podcasts", "Selected Party",
                                        "Selected Road"}));

    list.events.clear();
    list.KeyLeft(); // a leaf folds its section away
    EXPECT_EQ(list.rows().size(), 5);
    // The leaf's row is gone, so the keys move to the header that folded it away.
    EXPECT_EQ(list.CurrentRow(), 4);
    list.KeyRight();
    EXPECT_EQ(list.rows().size(), 7);
    EXPECT_EQ(list.CurrentRow(), 4);
    list.KeyLeft();
    list.KeyLeft(); // already collapsed
    // The second KeyLeft is silent, whereas CollapseSection reports again for a section already
    // collapsed.
    EXPECT_EQ(list.events, QStringList({"Collapsed PLAYLISTS", "Expanded PLAYLISTS", "Collapsed PLAYLISTS"}));

    list.KeyUp();
    list.KeyUp();
    list.KeyUp();
    list.KeyUp(); // the fixed LIBRARY header is no stop
    EXPECT_EQ(list.ListIndex(), 1);
}

TEST(SourceListInput, KeyboardOpensAndClosesAnItemWithChildren)
{
    RecordingList list;
    fillLikeAdvancedPage(list);
    list.AppendItem(node("Sub"), "LIBRARY", 0, -1);
    list.KeyDown();
    EXPECT_FALSE(list.rows().contains("Sub"));
    list.KeyRight();
    EXPECT_EQ(list.rows().indexOf("Sub"), 2);
    EXPECT_EQ(list.ListIndex(), 1); // the selection stays on Music
    list.KeyDown();
    EXPECT_EQ(list.events.last(), "Selected Sub");
    // Back to Music first, because KeyLeft has to act on the item that owns the children.
    list.KeyUp();
    list.KeyLeft();
    EXPECT_FALSE(list.rows().contains("Sub"));
}

} // namespace
