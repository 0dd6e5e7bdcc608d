// What the source list decides from its rows: where its parts are drawn and hit, and what a
// click, a drag or a key does to the tree and the selection. The tree itself, its sections, items
// and rows, is built in SourceListTree.cpp.

#include "sourcelist/SourceListTree.h"

#include "sourcelist/SourceListTree_p.h"

#include <algorithm>

using sourcelist::validPosition;

// ---- Geometry -----------------------------------------------------------------------------

int SourceListTree::Indent(int level, int style)
{
    // One row per SourceListStyle and one column per level, from 0 for a section to 3 for the
    // deepest item; style 2 at level 2 gives 29. A new style or level needs a larger table and
    // wider bounds in the check below.
    static constexpr int kIndents[3][4] = {{0, 0, 16, 32}, {0, 0, 16, 32}, {0, 15, 29, 45}};
    if (style < 0 || style > 2 || level < 0 || level > 3)
        return 0;
    return kIndents[style][level];
}

std::array<QPoint, 3> SourceListTree::ExpandedDisclosedTriangle(int a)
{
    // With a = 0 the corners span x 3 to 11 and y 6 to 14, the same box CellClick tests, so both
    // have to move together.
    return {QPoint(a + 3, 6), QPoint(a + 11, 6), QPoint(a + 7, 14)};
}

std::array<QPoint, 3> SourceListTree::CollapsedDisclosedTriangle(int a)
{
    return {QPoint(a + 3, 6), QPoint(a + 3, 14), QPoint(a + 11, 10)};
}

int SourceListTree::NameMaxWidth(const TavoSourceListItem &item) const
{
    const int W = m_viewWidth;
    const int left = Indent(item.Level, mStyle) + 35;
    const bool image = item.Button && !item.ButtonImage.isNull();
    const int B = image ? item.ButtonImage.width() : 0;
    int right; // where the name must end
    if (item.EjectButton())
        right = image ? W - B - 30 : W - 30;
    else if (item.ShowBadge)
        right = image ? W - BadgeWidth(item) - B - 20 : W - BadgeWidth(item) - 12;
    else
        right = image ? W - B - 10 : W - 5;
    // A plain level 1 name in style 0 with a 200 wide view runs from 35 to 195, which gives 160.
    // The clamp keeps a narrow view from yielding a negative width.
    return std::max(0, right - left);
}

// ---- Input --------------------------------------------------------------------------------

int SourceListTree::RowAt(int viewY) const
{
    const int contentY = viewY + m_scrollY;
    // Tested before dividing, because integer division rounds toward zero and would turn -5 / 20
    // into row 0. The result can lie past the last row; RowNode then returns null.
    return contentY < 0 ? -1 : contentY / m_rowHeight;
}

TavoSourceListItem *SourceListTree::ItemUnderMouse() const
{
    if (m_mouseX < 0 || m_mouseY < 0)
        return nullptr;
    return RowNode(RowAt(m_mouseY));
}

// Clears the selection only if it is on this row. It returns true so that CellClick can end with
// it directly.
bool SourceListTree::deselectAndConsume(int row)
{
    if (m_listIndex == row)
        m_listIndex = -1;
    return true;
}

bool SourceListTree::MousePress(int row, int x, int y, bool contextual)
{
    const bool consumed = CellClick(row, x, y, contextual);
    // The row is looked up again because a handler run by CellClick may have changed the rows. A
    // press below the last row has no node and leaves the selection as it was.
    if (!consumed && RowNode(row)) {
        m_listIndex = row;
        m_cursorRow = -1;
    }
    return consumed;
}

bool SourceListTree::CellClick(int row, int x, int y, bool contextual)
{
    // Held for the whole click, since folding or an event handler can rebuild the rows while the
    // node is still in use.
    const SourceListItemPtr node = rowItem(row);
    if (!node)
        return false;
    mLastItemClicked = node;
    const int W = m_viewWidth;
    const int I = Indent(node->Level, mStyle);
    auto inTriangle = [&](int left) { return left <= x && x <= left + 8 && 6 <= y && y <= 14; };
    auto toggleRow = [&] {
        // The toggled node keeps its row number, as only rows below it change, so the same row can
        // be deselected afterwards.
        setExpandedAtRow(!node->Expanded(), row);
        return deselectAndConsume(row);
    };

    if (node->Section && node->Collapsible) {
        if (mStyle == StyleHideShow) {
            if (W - 32 < x && x < W - 5 && !contextual) {
                if (node->Expanded())
                    CollapseSection(node->Name);
                else
                    ExpandSection(node->Name);
            }
        } else if (mStyle == StyleTriangle || mStyle == StyleIndentedTriangle) {
            // The box is where the triangle is drawn: 3 to 11, or 6 to 14 when indented.
            if (inTriangle(SectionTriangleOffset(mStyle) + 3) && !contextual)
                return toggleRow();
            if (x <= I)
                return deselectAndConsume(row);
        }
    } else if (node->Collapsible) {
        if (inTriangle(I + 3) && !contextual)
            return toggleRow();
        if (x <= I)
            return deselectAndConsume(row);
    }

    // At a width of 200 this accepts x from 180 to 194.
    if (node->EjectButton() && W - 21 < x && x < W - 5 && !contextual) {
        onClickedEjectButton(node);
        return deselectAndConsume(row);
    }

    if (node->Button && !node->ButtonImage.isNull() && node->ButtonActive && !contextual) {
        const int B = node->ButtonImage.width();
        const int BW = BadgeWidth(*node);
        bool inBand;
        // The button sits left of whatever takes the right edge, and the eject button wins over a
        // badge. With W = 200 and B = 16 the band is 159 to 173 beside an eject button, 151 to 165
        // beside a badge of width 24, and 180 to 194 alone.
        if (node->EjectButton())
            inBand = W - B - 26 < x && x < W - 26;
        else if (node->ShowBadge && node->BadgeCount > 0)
            inBand = W - B - BW - 10 < x && x < W - BW - 10;
        else
            inBand = W - B - 5 < x && x < W - 5;
        if (inBand) {
            onClickedButton(node);
            return deselectAndConsume(row);
        }
    }

    if (contextual) {
        onContextualClickedItem(node);
        m_listIndex = -1;
        // Reported as consumed, or MousePress would select the row again.
        return true;
    }
    if (!node->Section)
        onSelectedItem(node);
    return false;
}

void SourceListTree::DoubleClick(int row)
{
    // A node removed since (the rows are rebuilt on every removal), or one that is not under
    // this click, is not what was double-clicked.
    if (mLastItemClicked && RowNode(row) == mLastItemClicked.get())
        onDoubleClickedItem(mLastItemClicked);
}

void SourceListTree::DragRow(int row)
{
    // An invalid row leaves this null; the event is still raised, and DragReorderRows refuses the
    // drop.
    mItemBeingDragged = ItemAtRowNumber(row);
    onDraggingItem(mItemBeingDragged);
}

bool SourceListTree::DragReorderRows(int newPosition)
{
    const SourceListItemPtr d = mItemBeingDragged;
    const int dRow = RowNumberOfItem(d.get());
    if (!d || d->Section)
        return true;
    const SourceListItemPtr section = d->MySection();
    const SourceListItemPtr dParent = d->Parent.lock();
    if (!section || !section->AllowChildDragReordering || !dParent || !dParent->AllowChildDragReordering)
        return true;
    SourceListItemPtr t = ItemAtRowNumber(newPosition);
    if (!t || t == d || t->MySection() != section)
        return true;
    // Dragging down onto a deeper row means the ancestor of that row at the dragged item's level:
    // a level 1 item dropped on a level 2 row targets that row's parent. Dragging up gets no such
    // climb and is refused by the level check below.
    if (d->Level < t->Level && dRow < newPosition) {
        SourceListItemPtr up = t;
        for (int step = 0; step < 3; ++step) {
            up = up ? up->Parent.lock() : nullptr;
            if (!up)
                return true;
            if (up->Level == d->Level)
                break;
        }
        if (!up || up->Level != d->Level)
            return true;
        t = up;
    }
    if (t->Level != d->Level)
        return true;
    // Read before the removal, which decides the side it lands on. In [d, b, t] the index is 2,
    // and after d is taken out inserting at 2 puts it behind t; dragged upward, it lands in front
    // of the target.
    const int idx = t->IndexInParent();
    const SourceListItemPtr tParent = t->Parent.lock();
    if (idx == -1 || !tParent)
        return true;
    mRoot->RemoveChild(d.get());
    tParent->Children.insert(
        tParent->Children.begin() + std::min<std::size_t>(std::size_t(idx), tParent->Children.size()), d);
    d->Parent = tParent;
    mItemBeingDragged.reset();
    Rebuild();
    // Needs the fresh hints from Rebuild, and moves the selection to the dropped item.
    m_listIndex = RowNumberOfItem(d.get());
    return false;
}

// ---- Keyboard -----------------------------------------------------------------------------

bool SourceListTree::isCursorStop(int row) const
{
    const TavoSourceListItem *node = RowNode(row);
    return node && (!node->Section || node->Collapsible);
}

void SourceListTree::stepCursor(int direction)
{
    int row = CurrentRow();
    // With no current row the walk starts just outside the list, so Down reaches row 0 first and
    // Up the last row. If no stop is found before the end, nothing changes.
    if (row < 0)
        row = direction > 0 ? -1 : ListCount();
    for (row += direction; row >= 0 && row < ListCount(); row += direction) {
        if (!isCursorStop(row))
            continue;
        const SourceListItemPtr node = m_rows[std::size_t(row)];
        if (node->Section) {
            m_listIndex = -1;
            m_cursorRow = row;
        } else {
            m_listIndex = row;
            m_cursorRow = -1;
            mLastItemClicked = node;
            onSelectedItem(node);
        }
        return;
    }
}

void SourceListTree::keyExpand(bool expand)
{
    const int row = CurrentRow();
    const SourceListItemPtr node = rowItem(row);
    if (!node)
        return;
    if (node->Section) {
        if (node->Collapsible && node->Expanded() != expand)
            setExpandedAtRow(expand, row);
        return;
    }
    // An item without children, or one already folded, fails this test, so Left goes on to fold
    // the section.
    if (node->Collapsible && node->NumberOfChildren() > 0 && node->Expanded() != expand) {
        setExpandedAtRow(expand, row);
        return;
    }
    // Left on a leaf folds its whole section away; the keys then rest on the section's row.
    const SourceListItemPtr section = node->MySection();
    if (!expand && section && section->Collapsible && section->Expanded()) {
        CollapseSection(section->Name);
        m_listIndex = -1;
        // Looked up after the collapse, which has rebuilt the rows and hidden the item that was
        // current.
        m_cursorRow = RowNumberOfItem(section.get());
    }
}
