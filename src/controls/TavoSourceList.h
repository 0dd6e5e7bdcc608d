#pragma once
// The sidebar source list: sections with items up to three levels deep, icons, count badges,
// eject and custom buttons, collapsible sections, drag reordering and a keyboard walk. It draws
// every row itself and paints only the rows in view, so thousands of items scroll freely. The
// tree, rows and click decisions live in SourceListTree; this class adds painting and input.
// GUI thread only; the control owns its tree, events hand out shared references to nodes.

#include "sourcelist/SourceListTree.h"

#include <QAbstractScrollArea>
#include <QFont>

class TavoSourceList : public QAbstractScrollArea, public SourceListTree {
    Q_OBJECT
public:
    explicit TavoSourceList(QWidget *parent = nullptr);
    ~TavoSourceList() override;

    void SetDefaultRowHeight(int height);
    void SetScrollBarVertical(bool on);
    void SetAutoHideScrollbars(bool on);
    bool HasFocus() const { return mHasFocus; }
    // Scrolls as little as needed to show the row.
    void ScrollToRow(int row);

    // Fonts by pixel size, so that the drawing's pixel positions hold on every screen.
    QFont RowFont(int pixelSize, bool bold) const;
    static QFont EjectFont(int pixelSize);
    static QFont BadgeFont();

    QSize sizeHint() const override { return QSize(200, 300); }

signals:
    void CellBackgroundPaint(QPainter *g, int row, int column);
    void LostFocus();
    void GotFocus();
    void CellTextPaint(QPainter *g, int row, int column, int x, int y);
    void MouseMove(int x, int y);
    void SelectedItem(const SourceListItemPtr &item);
    void CollapsedSection(const SourceListItemPtr &section);
    void ExpandedSection(const SourceListItemPtr &section);
    void Open();
    void ClickedEjectButton(const SourceListItemPtr &item);
    void ClickedButton(const SourceListItemPtr &item);
    void DoubleClickedItem();
    void DraggingItem(const SourceListItemPtr &item);
    void MouseEnter();
    void MouseExit();
    void ContextualClickedItem(const SourceListItemPtr &item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

    void onExpandedSection(const SourceListItemPtr &section) override { emit ExpandedSection(section); }
    void onCollapsedSection(const SourceListItemPtr &section) override { emit CollapsedSection(section); }
    void onSelectedItem(const SourceListItemPtr &item) override { emit SelectedItem(item); }
    void onContextualClickedItem(const SourceListItemPtr &item) override { emit ContextualClickedItem(item); }
    void onClickedEjectButton(const SourceListItemPtr &item) override { emit ClickedEjectButton(item); }
    void onClickedButton(const SourceListItemPtr &item) override { emit ClickedButton(item); }
    void onDoubleClickedItem(const SourceListItemPtr &) override { emit DoubleClickedItem(); }
    void onDraggingItem(const SourceListItemPtr &item) override { emit DraggingItem(item); }
    void onRowsChanged() override;

private:
    bool isActiveLook() const;
    void updateScrollRange();
    void invalidateRow(int row);
    int cellY(int viewY, int row) const;
    void paintCell(QPainter &g, int row, int width);
    void HighlightRow(QPainter &g, int width, int height);
    void DrawSection(const TavoSourceListItem &item, QPainter &g, int width);
    void DrawItem(const TavoSourceListItem &item, QPainter &g, int row, int width, int height);
    void DrawEjectButton(QPainter &g, const TavoSourceListItem &item, bool selected, int width);
    void DrawBadge(const TavoSourceListItem &item, QPainter &g, bool selected, int width, int height);
    void DrawCustomButton(QPainter &g, const TavoSourceListItem &item, int width);

    bool mHasFocus = false;
    bool m_opened = false;
    bool m_scrollBarVertical = false;
    bool m_autoHide = false;
    int mLastRowInvalidated = -1;
    int m_pressRow = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_dropRow = -1;
};
