#pragma once
// The source list without a screen: the tree of sections and items, the rows it shows, the
// error state of every operation, and the decisions of clicks, drops and keys. The widget
// TavoSourceList derives from it and adds painting and input; tests drive it directly.
// GUI thread only. The tree owns its nodes; callers may keep shared references to them.

#include "sourcelist/TavoSourceListItem.h"

#include <QPoint>

#include <array>

class SourceListTree {
public:
    enum SourceListStyle : int { StyleHideShow = 0, StyleTriangle = 1, StyleIndentedTriangle = 2 };
    // Items nest at most this many levels below their section; deeper nodes are refused.
    static constexpr int kMaxItemLevels = 3;

    explicit SourceListTree(TextWidthFn badgeTextWidth = {});
    virtual ~SourceListTree();
    SourceListTree(const SourceListTree &) = delete;
    SourceListTree &operator=(const SourceListTree &) = delete;

    // --- Sections and rows ---------------------------------------------------------------
    void AppendSection(const QString &name, bool collapsible, bool allowChildDragReordering);
    int SectionCount();
    bool SectionWithNameExists(const QString &name);
    void Rebuild();
    void ExpandItemAtRow(int row);
    void CollapseItemAtRow(int row);
    void ExpandSection(const QString &name);
    void CollapseSection(const QString &name);
    SourceListItemPtr GetSection(const QString &name);
    void RemoveSection(const QString &name);
    void InsertEmptySection(const QString &name, int index, bool collapsible);
    void InsertSection(const SourceListItemPtr &item, int index);
    void Clear();
    SourceListItemPtr ItemAtRowNumber(int row);
    int RowNumberOfItem(const TavoSourceListItem *item);

    // --- Items by index ------------------------------------------------------------------
    void AppendItem(const SourceListItemPtr &item, const QString &section, int Level1Index, int Level2Index);
    void InsertItem(const SourceListItemPtr &item, const QString &section, int Level1Index, int Level2Index,
                    int Level3Index);
    void RemoveItem(const QString &section, int Level1Index, int Level2Index, int Level3Index);
    // Takes the node out of the tree and rebuilds the rows, so no row shows a removed node.
    void RemoveItem(const SourceListItemPtr &item);
    void ExpandItemAtIndex(bool withChildren, const QString &section, int Level1Index, int Level2Index);
    void CollapseItemAtIndex(bool withChildren, const QString &section, int Level1Index, int Level2Index);

    // --- State ---------------------------------------------------------------------------
    int ErrorCode() const { return mErrorCode; }
    QString ErrorMessage() const { return mErrorMessage; }
    int LastItemIndex() const { return mLastItemIndex; }
    int Style() const { return mStyle; }
    void SetStyle(int style) { mStyle = style; }
    const SourceListItemPtr &Root() const { return mRoot; }

    int ListCount() const { return int(m_rows.size()); }
    // The node a row was built for; no error state is touched (painting and hover use it).
    TavoSourceListItem *RowNode(int row) const;
    int ListIndex() const { return m_listIndex; }
    void SetListIndex(int row) { m_listIndex = (row >= 0 && row < ListCount()) ? row : -1; }
    bool Selected(int row) const { return row >= 0 && row == m_listIndex; }
    int DefaultRowHeight() const { return m_rowHeight; }
    void SetDefaultRowHeight(int height) { m_rowHeight = height > 0 ? height : 1; }
    // The keyboard's current row: the selected item row, or a collapsible section row that the
    // keys rest on without selecting it; -1 for none.
    int CurrentRow() const { return m_listIndex >= 0 ? m_listIndex : m_cursorRow; }

    // --- Geometry shared by painting and hit tests -----------------------------------------
    static int Indent(int level, int style);
    static std::array<QPoint, 3> ExpandedDisclosedTriangle(int offset);
    static std::array<QPoint, 3> CollapsedDisclosedTriangle(int offset);
    // Left edge of a section's disclosure triangle box for the style (its box is 8 x 8 at y 6).
    static int SectionTriangleOffset(int style) { return style == StyleIndentedTriangle ? 3 : 0; }
    int BadgeWidth(const TavoSourceListItem &item) const { return item.BadgeWidth(m_badgeTextWidth); }
    // Width left for an item's name, which starts at its indent + 35 and must end before the
    // eject button, badge or custom button on its right.
    int NameMaxWidth(const TavoSourceListItem &item) const;
    // Width of the rows; the widget passes its viewport's, so drawing and hit tests agree.
    int ViewWidth() const { return m_viewWidth; }
    void SetViewWidth(int width) { m_viewWidth = width; }
    void SetBadgeTextWidth(TextWidthFn fn) { m_badgeTextWidth = std::move(fn); }

    // --- Input: x is inside the row, y inside the cell -------------------------------------
    // A press on a row: hit-tests it, raises the click's event and selects the row unless the
    // click was consumed. Returns whether it was consumed.
    bool MousePress(int row, int x, int y, bool contextual);
    bool CellClick(int row, int x, int y, bool contextual);
    // A double click on `row`: raises DoubleClickedItem only for the node last clicked, while it
    // is still in the tree and is the node of that row.
    void DoubleClick(int row);
    void DragRow(int row);
    // Drops the dragged node on `newPosition`; returns true when the move is refused.
    bool DragReorderRows(int newPosition);
    const SourceListItemPtr &ItemBeingDragged() const { return mItemBeingDragged; }
    const SourceListItemPtr &LastItemClicked() const { return mLastItemClicked; }

    // Hover: x, y in the viewport; `scrollY` is how far the rows are scrolled up.
    void SetMousePosition(int x, int y)
    {
        m_mouseX = x;
        m_mouseY = y;
    }
    void SetScrollY(int scrollY) { m_scrollY = scrollY; }
    int MouseX() const { return m_mouseX; }
    int MouseY() const { return m_mouseY; }
    int ScrollY() const { return m_scrollY; }
    int RowAt(int viewY) const;
    TavoSourceListItem *ItemUnderMouse() const;

    // Keyboard walk: Up and Down move over item rows and collapsible section rows, selecting
    // item rows as a click does; Left and Right collapse and expand.
    void KeyUp() { stepCursor(-1); }
    void KeyDown() { stepCursor(+1); }
    void KeyLeft() { keyExpand(false); }
    void KeyRight() { keyExpand(true); }

    static QString EjectIcon();

protected:
    // Events, raised after the control's own work.
    virtual void onExpandedSection(const SourceListItemPtr &) {}
    virtual void onCollapsedSection(const SourceListItemPtr &) {}
    virtual void onSelectedItem(const SourceListItemPtr &) {}
    virtual void onContextualClickedItem(const SourceListItemPtr &) {}
    virtual void onClickedEjectButton(const SourceListItemPtr &) {}
    virtual void onClickedButton(const SourceListItemPtr &) {}
    virtual void onDoubleClickedItem(const SourceListItemPtr &) {}
    virtual void onDraggingItem(const SourceListItemPtr &) {}
    // The rows were rebuilt from the tree.
    virtual void onRowsChanged() {}

private:
    void ResetErrors();
    void setError(SourceListError code, const QString &message);
    SourceListItemPtr findSection(const QString &name) const;
    void setExpandedAtIndex(bool expand, bool withChildren, const QString &section, int Level1Index, int Level2Index);
    // Expands or collapses the node at a row (nothing for a row that is not there), then tells a
    // section's listeners.
    void setExpandedAtRow(bool expand, int row);
    // The node shown at a row, held; null outside the rows.
    SourceListItemPtr rowItem(int row) const;
    void addRows(const SourceListItemPtr &node, int depth);
    int rowOf(const TavoSourceListItem *node) const;
    bool fitsDepth(const TavoSourceListItem &item, int level);
    bool deselectAndConsume(int row);
    void stepCursor(int direction);
    void keyExpand(bool expand);
    bool isCursorStop(int row) const;

    SourceListItemPtr mRoot;
    int mErrorCode = 0;
    QString mErrorMessage;
    int mLastItemIndex = 0;
    int mStyle = StyleHideShow;
    int m_rowHeight = 20;
    int m_viewWidth = 0;
    int m_listIndex = -1;
    int m_cursorRow = -1;
    int m_mouseX = 0;
    int m_mouseY = 0;
    int m_scrollY = 0;
    TextWidthFn m_badgeTextWidth;
    std::vector<SourceListItemPtr> m_rows;
    SourceListItemPtr mLastItemClicked;
    SourceListItemPtr mItemBeingDragged;
};
