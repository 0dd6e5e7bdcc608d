/*
 * Draws a list of tree rows into a scroll area's viewport and turns Qt's mouse, key and focus
 * events into calls such as MousePress and KeyDown. Rows share one height, so a row number becomes
 * a y position by multiplying by DefaultRowHeight() and subtracting the scroll offset. That offset
 * is a copy of the scroll bar's value and must be refreshed before a repaint. paintEvent picks the
 * rows, paintCell layers one row, and the Draw methods add its parts. Press, move and release
 * share m_pressRow, m_dragging and m_dropRow to carry a reorder.
 */
#include "controls/TavoSourceList.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include <cmath>

#include "controls/Contrast.h"

namespace {

constexpr QRgb kSidebar = 0xD1D7DF;
constexpr QRgb kSectionText = 0x515F6E;
constexpr QRgb kTriangle = 0x818F9D;
constexpr QRgb kSelectedTriangle = 0xE5EEF7;
// Darker than the grey of old so that it reads on the sidebar (4.5:1).
constexpr QRgb kHideShowText = 0x515F6E;

// fromRgb ignores the alpha byte and returns an opaque colour, so the constants can be written as
// plain 0xRRGGBB.
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

// The two ends of a selected row's shading, and the colour of the single line drawn over its top
// edge.
struct Gradient {
    QRgb top, bottom, line;
};

// The focused blue starts a little darker than the classic 0x5B92D5, so that the white name
// on it reads (4.5:1) over the row's whole height but the very top line.
constexpr QRgb kActiveTop = 0x3F7AC6;

// Styles 0 and 1 share their active colours and differ only when inactive. An unknown style gets
// zeros, which draw as black.
Gradient gradientFor(int style, bool active)
{
    switch (style) {
    case 0:
        return active ? Gradient{kActiveTop, 0x1C58AE, 0x4580C8} : Gradient{0xB0BED6, 0x8498B6, 0xA2B0CA};
    case 1:
        return active ? Gradient{kActiveTop, 0x1C58AE, 0x4580C8} : Gradient{0xC2C2C2, 0x9B9B9B, 0xA8A8A8};
    case 2:
        return active ? Gradient{0xADBBD4, 0x8296B6, 0xA2B0C9} : Gradient{0xBEBEBE, 0x9C9C9C, 0xA8A8A8};
    default:
        return {0, 0, 0};
    }
}

// Mixes one colour channel linearly: i = 0 gives top, i = h gives bottom. From red 63 at the top
// to 28 at the bottom, i = 10 of h = 20 gives 45.5, cut to 45.
int blend(int bottom, int top, int i, int h)
{
    return int(double(bottom) * i / h + double(top) * (h - i) / h);
}

void fillTriangle(QPainter &g, const std::array<QPoint, 3> &points, QRgb colour)
{
    // Saved and restored so that the missing pen, the brush and the antialiasing do not reach the
    // text drawn after the triangle.
    g.save();
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setPen(Qt::NoPen);
    g.setBrush(rgb(colour));
    g.drawPolygon(points.data(), int(points.size()));
    g.restore();
}

// Families tried in order: the look the control was drawn for, then what a Linux desktop has.
QFont withFallbacks(const QStringList &families, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(families + QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

TavoSourceList::TavoSourceList(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Badge widths are measured in the default text settings of the control's family.
    SetBadgeTextWidth([this](const QString &text) { return QFontMetrics(RowFont(12, false)).horizontalAdvance(text); });
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, Qt sends move events only while a button is held, and the hover effects
    // would not follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Tells Qt that painting covers every pixel itself, which is why paintEvent also fills the
    // space below the last row.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(DefaultRowHeight());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetDefaultRowHeight(20);
    SetScrollBarVertical(false);
    SetAutoHideScrollbars(false);
    SetViewWidth(viewport()->width());
}

TavoSourceList::~TavoSourceList() = default;

// Starts from the widget's own font, so its family carries over, but fixes the size in pixels
// because the rows place their text at fixed pixel offsets.
QFont TavoSourceList::RowFont(int pixelSize, bool bold) const
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont TavoSourceList::EjectFont(int pixelSize)
{
    return withFallbacks({QStringLiteral("Lucida Grande")}, pixelSize, false);
}

QFont TavoSourceList::BadgeFont()
{
    return withFallbacks({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}, 11, true);
}

// The scroll step, the scroll range and the picture all depend on the row height, so they are
// renewed with it; one scroll step is one row.
void TavoSourceList::SetDefaultRowHeight(int height)
{
    SourceListTree::SetDefaultRowHeight(height);
    verticalScrollBar()->setSingleStep(DefaultRowHeight());
    updateScrollRange();
    viewport()->update();
}

void TavoSourceList::SetScrollBarVertical(bool on)
{
    // The wish for a bar is kept apart from the auto-hide flag, which counts only while the bar is
    // on.
    m_scrollBarVertical = on;
    setVerticalScrollBarPolicy(!on          ? Qt::ScrollBarAlwaysOff
                               : m_autoHide ? Qt::ScrollBarAsNeeded
                                            : Qt::ScrollBarAlwaysOn);
}

void TavoSourceList::SetAutoHideScrollbars(bool on)
{
    m_autoHide = on;
    // Applies the stored wish again, so that the policy is worked out with the new flag.
    SetScrollBarVertical(m_scrollBarVertical);
}

void TavoSourceList::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int content = ListCount() * DefaultRowHeight();
    bar->setPageStep(viewport()->height());
    // Thirty rows of 20 in a viewport of 400 give 0 to 200; content that fits gives 0 to 0, so
    // nothing scrolls.
    bar->setRange(0, std::max(0, content - viewport()->height()));
    // Read back after setRange, because the bar may have clamped its value into the new range.
    SetScrollY(bar->value());
}

// Scrolls no further than needed, and not at all for a row in full view or out of range. Row 25 at
// height 20 ends at 520; with a viewport of 400 and the bar at 0, the bar moves to 120.
void TavoSourceList::ScrollToRow(int row)
{
    if (row < 0 || row >= ListCount())
        return;
    const int top = row * DefaultRowHeight();
    const int bottom = top + DefaultRowHeight();
    QScrollBar *bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

void TavoSourceList::onRowsChanged()
{
    updateScrollRange();
    viewport()->update();
}

void TavoSourceList::invalidateRow(int row)
{
    // A row that is not there stands for the whole list.
    if (row < 0 || row >= ListCount()) {
        viewport()->update();
        return;
    }
    // Content position less scroll offset: row 5 at height 20, scrolled by 30, starts at y = 70 in
    // the viewport.
    viewport()->update(QRect(0, row * DefaultRowHeight() - ScrollY(), viewport()->width(), DefaultRowHeight()));
}

// Turns a viewport y into one measured from the row's own top: y 75, scrolled by 30, is 5 pixels
// into row 5 at height 20.
int TavoSourceList::cellY(int viewY, int row) const
{
    return viewY + ScrollY() - row * DefaultRowHeight();
}

// Chooses between the strong and the pale selection colours. changeEvent and the focus handlers
// repaint when one of these conditions changes, so a new condition here needs its own repaint.
bool TavoSourceList::isActiveLook() const
{
    return isActiveWindow() && isEnabled() && mHasFocus;
}

void TavoSourceList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    SetViewWidth(viewport()->width());
    updateScrollRange();
}

void TavoSourceList::scrollContentsBy(int, int)
{
    // The deltas are not needed, because painting works from the absolute offset; it has to be
    // stored before the repaint reads it.
    SetScrollY(verticalScrollBar()->value());
    viewport()->update();
}

void TavoSourceList::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The width is set before Open goes out, so its receivers find it up to date. Open is emitted
    // on the first show only.
    SetViewWidth(viewport()->width());
    if (!m_opened) {
        m_opened = true;
        emit Open();
    }
}

void TavoSourceList::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::EnabledChange)
        viewport()->update();
    if (event->type() == QEvent::FontChange)
        onRowsChanged();
}

// ---- Painting -----------------------------------------------------------------------------

void TavoSourceList::paintEvent(QPaintEvent *event)
{
    QPainter g(viewport());
    const int width = viewport()->width();
    const int h = DefaultRowHeight();
    const QRect dirty = event->rect();
    // Only rows touching the dirty rectangle are painted. With y 45 to 104, an offset of 30 and
    // height 20, these are rows 3 (75 / 20) to 6 (134 / 20).
    const int first = std::max(0, (dirty.top() + ScrollY()) / h);
    const int last = (dirty.bottom() + ScrollY()) / h;
    for (int row = first; row <= last; ++row) {
        const int top = row * h - ScrollY();
        g.save();
        g.translate(0, top);
        // Each cell paints in its own coordinates from (0, 0), and the clip keeps it off its
        // neighbours; HighlightRow relies on this, as its loop runs one line past the row.
        g.setClipRect(0, 0, width, h);
        if (row < ListCount()) {
            paintCell(g, row, width);
        } else {
            g.fillRect(0, 0, width, h, rgb(kSidebar));
        }
        g.restore();
    }
}

void TavoSourceList::paintCell(QPainter &g, int row, int width)
{
    const int h = DefaultRowHeight();
    const TavoSourceListItem *node = RowNode(row);
    // The order of the layers matters: ground, selection, the receivers' background, the row's
    // content, focus frame, drop line, and last the receivers' text on top.
    g.fillRect(0, 0, width, h, rgb(kSidebar));
    // A section keeps the plain ground even when its row counts as selected.
    if (Selected(row) && node && !node->Section)
        HighlightRow(g, width, h);
    // Receivers draw with this same painter, so its state is restored afterwards whatever pen,
    // font or transform they set.
    g.save();
    emit CellBackgroundPaint(&g, row, 0);
    g.restore();
    if (!node)
        return;
    g.save();
    if (node->Section)
        DrawSection(*node, g, width);
    else
        DrawItem(*node, g, row, width, h);
    g.restore();
    // The keys may rest on a section's row without selecting it; show where they are.
    if (mHasFocus && ListIndex() < 0 && CurrentRow() == row) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = QRect(0, 0, width, h);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &g, this);
    }
    // Where a dragged row would land: below the target when moving down, above it when up.
    if (m_dragging && row == m_dropRow && row != m_pressRow) {
        const int y = row > m_pressRow ? h - 2 : 0;
        g.fillRect(0, y, width, 2, palette().color(QPalette::Highlight));
    }
    g.save();
    emit CellTextPaint(&g, row, 0, 0, 0);
    g.restore();
}

void TavoSourceList::HighlightRow(QPainter &g, int width, int h)
{
    // A row of no height has nothing to shade (and the blend would divide by zero).
    if (h <= 0)
        return;
    const Gradient c = gradientFor(Style(), isActiveLook());
    for (int i = 0; i <= h; ++i) {
        const QColor line(blend(qRed(c.bottom), qRed(c.top), i, h), blend(qGreen(c.bottom), qGreen(c.top), i, h),
                          blend(qBlue(c.bottom), qBlue(c.top), i, h));
        g.setPen(line);
        g.drawLine(0, i, width, i);
    }
    // Drawn after the shading, so it replaces the gradient's first line.
    g.setPen(rgb(c.line));
    g.drawLine(0, 0, width, 0);
}

void TavoSourceList::DrawSection(const TavoSourceListItem &item, QPainter &g, int width)
{
    // Draws the title in one of two looks: with a Hide or Show word at the right while the pointer
    // is on the row, or with a disclosure triangle at the left. Any other style draws no title.
    const QFont bold11 = RowFont(11, true);
    g.setFont(bold11);
    g.setPen(rgb(kSectionText));
    const int textHeight = QFontMetrics(bold11).height();
    const int style = Style();
    if (style == StyleHideShow) {
        g.drawText(1, textHeight + 2, item.Name);
        if (item.Collapsible && ItemUnderMouse() == &item) {
            const QFont bold10 = RowFont(10, true);
            const QString text = item.Expanded() ? QStringLiteral("Hide") : QStringLiteral("Show");
            const QFontMetrics fm(bold10);
            g.setFont(bold10);
            g.setPen(rgb(kHideShowText));
            // Right-aligned, ending 5 pixels before the edge: a word 24 wide in a row of 200
            // starts at 171.
            g.drawText(width - fm.horizontalAdvance(text) - 5, fm.height() + 2, text);
        }
    } else if (style == StyleTriangle || style == StyleIndentedTriangle) {
        const int offset = SectionTriangleOffset(style);
        if (item.Collapsible)
            fillTriangle(g, item.Expanded() ? ExpandedDisclosedTriangle(offset) : CollapsedDisclosedTriangle(offset),
                         kTriangle);
        // A collapsible section's title starts further right to leave room for its triangle: 15
        // instead of 1, or 18 instead of 7 in the indented style.
        const int x = style == StyleTriangle ? (item.Collapsible ? 15 : 1) : (item.Collapsible ? 18 : 7);
        g.drawText(x, textHeight + 1, item.Name);
    }
}

void TavoSourceList::DrawItem(const TavoSourceListItem &item, QPainter &g, int row, int width, int height)
{
    // Triangle, icon and name are all placed from this indent, the icon 14 and the name 35 pixels
    // after it, so a deeper level shifts them together.
    const int I = Indent(item.Level, Style());
    const bool selected = Selected(row);
    if (item.NumberOfChildren() > 0)
        fillTriangle(g, item.Expanded() ? ExpandedDisclosedTriangle(I) : CollapsedDisclosedTriangle(I),
                     selected ? kSelectedTriangle : kTriangle);
    if (item.EjectButton())
        DrawEjectButton(g, item, selected, width);
    // The badge gives way to the eject button, since both sit at the right end of the row.
    if (item.TotalBadgeCount() > 0 && item.ShowBadge && !item.EjectButton())
        DrawBadge(item, g, selected, width, height);
    if (item.Button)
        DrawCustomButton(g, item, width);
    const QFont nameFont = RowFont(11, selected);
    g.setFont(nameFont);
    // The sidebar and the selection have fixed colours, so the name's colour is fixed with them:
    // black on the sidebar, and on the selection whichever of white and black reads on its
    // middle (white on the focused blue, black on the pale unfocused one).
    QImage icon = item.Icon;
    if (selected) {
        const Gradient c = gradientFor(Style(), isActiveLook());
        // The arguments 1 and 2 ask blend for the halfway colour; for the focused blue, red is (63
        // + 28) / 2, cut to 45.
        const QColor ink = controls::ReadableInk(QColor(blend(qRed(c.bottom), qRed(c.top), 1, 2),
                                                        blend(qGreen(c.bottom), qGreen(c.top), 1, 2),
                                                        blend(qBlue(c.bottom), qBlue(c.top), 1, 2)));
        g.setPen(ink);
        // On the selection the icon takes the ink's colour too, as sidebars do: a coloured icon
        // would sink into the blue.
        if (!icon.isNull()) {
            icon = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&icon);
            // SourceIn lays the ink down only as far as the icon is opaque, so its shape and soft
            // edges stay. The painting happens on the local image, and the item's own icon keeps
            // its colours.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(icon.rect(), ink);
        }
    } else {
        g.setPen(Qt::black);
    }
    if (!icon.isNull())
        g.drawImage(QPoint(I + 14, 2), icon);
    // Measured in the very font the name is drawn with: it is bold on a selected row, so a name
    // may need shortening there that fits otherwise.
    const QString name = QFontMetrics(nameFont).elidedText(item.Name, Qt::ElideRight, NameMaxWidth(item));
    g.drawText(I + 35, 14, name);
}

void TavoSourceList::DrawEjectButton(QPainter &g, const TavoSourceListItem &item, bool selected, int width)
{
    const int style = Style();
    if (style != StyleHideShow && style != StyleTriangle && style != StyleIndentedTriangle)
        return;
    // Its own painter state, so the glyph's font never reaches the item's name.
    g.save();
    const QFont font = EjectFont(style == StyleHideShow ? 12 : 14);
    g.setFont(font);
    const int textHeight = QFontMetrics(font).height();
    // Both ends are excluded: in a row 200 wide, x from 181 to 192 counts as on the button. The
    // row itself is checked through the item under the mouse.
    const bool hovered = ItemUnderMouse() == &item && width - 20 < MouseX() && MouseX() < width - 7;
    QRgb circle = 0;
    bool drawCircle = true;
    QRgb glyph = 0xFFFFFF;
    if (style == StyleHideShow) {
        // In this style the disc is always drawn. A selected row shows a blue glyph on white, and
        // hovering swaps the two colours.
        if (selected && hovered) {
            circle = 0x1C58AE;
        } else if (selected) {
            circle = 0xFFFFFF;
            glyph = 0x1C58AE;
        } else {
            circle = hovered ? 0x6482A0 : 0x99AAC5;
        }
    } else if (hovered) {
        circle = selected ? 0x365A7C : 0x7F8285;
    } else {
        // In the triangle styles the disc appears only on hover, with a white glyph; otherwise the
        // bare glyph carries the colour.
        drawCircle = false;
        glyph = selected ? 0xD3E3F2 : 0x4D4F51;
    }
    g.setRenderHint(QPainter::Antialiasing, true);
    if (drawCircle) {
        g.setPen(Qt::NoPen);
        g.setBrush(rgb(circle));
        if (style == StyleHideShow)
            g.drawEllipse(QRect(width - 21, 3, 14, 14));
        else
            g.drawEllipse(QRect(width - 22, 1, 18, 18));
    }
    g.setPen(rgb(glyph));
    g.drawText(width - 19, style == StyleHideShow ? textHeight - 1 : textHeight - 2, EjectIcon());
    g.restore();
}

void TavoSourceList::DrawBadge(const TavoSourceListItem &item, QPainter &g, bool selected, int width, int height)
{
    const int count = item.ShownBadgeCount();
    const int badgeWidth = BadgeWidth(item);
    // The shown count can differ from the total that DrawItem tested, so it is checked again and a
    // zero draws no empty pill.
    if (count == 0 || badgeWidth <= 0)
        return;
    const int style = Style();
    const bool active = isActiveLook();
    // White digits go on a coloured pill. On a selected row the pill is white and the digits take
    // the bottom colour gradientFor gives for the same style and focus; change the two together.
    QRgb text = 0xFFFFFF;
    if (selected) {
        switch (style) {
        case 0:
            text = active ? 0x1C58AE : 0x8498B6;
            break;
        case 1:
            text = active ? 0x1C58AE : 0x9B9B9B;
            break;
        case 2:
            text = active ? 0x8296B6 : 0x9C9C9C;
            break;
        default:
            text = 0;
            break;
        }
    }
    const QFont font = BadgeFont();
    const QFontMetrics fm(font);
    // The pill's height follows the bold 11-pixel row font, not the badge's own font.
    const int pillHeight = QFontMetrics(RowFont(11, true)).height() + 1;
    const int x = width - badgeWidth - 5;
    const int y = height / 2 - pillHeight / 2;
    g.save();
    g.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(x, y, badgeWidth, pillHeight), 6.5, 6.5);
    g.fillPath(pill, selected ? QColor(Qt::white) : rgb(item.BadgeColor()));
    const QString number = QString::number(count);
    g.setFont(font);
    g.setPen(rgb(text));
    // Centres the digits: a pill 24 wide in a row of 200 starts at 171, so a number 12 wide starts
    // at 171 + 12 - 6 = 177.
    g.drawText(x + badgeWidth / 2 - fm.horizontalAdvance(number) / 2, y + 11, number);
    g.restore();
}

void TavoSourceList::DrawCustomButton(QPainter &g, const TavoSourceListItem &item, int width)
{
    if (item.ButtonImage.isNull())
        return;
    const int B = item.ButtonImage.width();
    const int BW = BadgeWidth(item);
    const int mx = MouseX();
    // Without a hover picture the button never counts as hovered and keeps its normal picture.
    const bool mouseOn = !item.ButtonHoverImage.isNull() && ItemUnderMouse() == &item;
    bool hovered;
    int rightGap;
    // The button stands left of whatever holds the right end: the eject button, the badge, or
    // nothing. With width 200, a picture of 16 and a badge of 24, it is drawn at 150 and reacts to
    // x from 151 to 165. Hover limits and gap must change together.
    if (item.EjectButton()) {
        hovered = mouseOn && width - B - 26 < mx && mx < width - 26;
        rightGap = 26;
    } else if (item.BadgeCount > 0 && item.ShowBadge) {
        hovered = mouseOn && width - B - BW - 10 < mx && mx < width - BW - 10;
        rightGap = BW + 10;
    } else {
        hovered = mouseOn && width - B - 5 < mx && mx < width - 5;
        rightGap = 5;
    }
    const QImage &picture = hovered ? item.ButtonHoverImage : item.ButtonImage;
    g.drawImage(QPoint(width - picture.width() - rightGap, 2), picture);
}

// ---- Input --------------------------------------------------------------------------------

bool TavoSourceList::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        invalidateRow(RowNumberOfItem(ItemUnderMouse()));
        emit MouseEnter();
        break;
    case QEvent::Leave:
        // The row is looked up while the old mouse position still stands; the position is cleared
        // only afterwards.
        invalidateRow(RowNumberOfItem(ItemUnderMouse()));
        SetMousePosition(-1, -1);
        emit MouseExit();
        break;
    default:
        break;
    }
    // The base class must still get the event, because it passes the viewport's mouse events on to
    // the handlers below.
    return QAbstractScrollArea::viewportEvent(event);
}

void TavoSourceList::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos.y());
    const bool contextual = event->button() == Qt::RightButton;
    const bool consumed = MousePress(row, pos.x(), cellY(pos.y(), row), contextual);
    // Only a left press on an existing row that MousePress did not consume can begin a drag; -1
    // means none can.
    m_pressRow = (!consumed && !contextual && event->button() == Qt::LeftButton && RowNode(row)) ? row : -1;
    m_pressPos = pos;
    m_dragging = false;
    viewport()->update();
    event->accept();
}

void TavoSourceList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos.y());
    // Qt delivers the second press of a double click as this event and not as a press, so it is
    // handed to MousePress here first.
    MousePress(row, pos.x(), cellY(pos.y(), row), event->button() == Qt::RightButton);
    // A double click cannot turn into a drag.
    m_pressRow = -1;
    if (event->button() == Qt::LeftButton)
        DoubleClick(row);
    viewport()->update();
    event->accept();
}

void TavoSourceList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    SetMousePosition(pos.x(), pos.y());
    const int row = RowAt(pos.y());
    if (row <= ListCount() - 1) {
        // The row the pointer was on is repainted as well as the new one, so that its hover marks
        // disappear.
        invalidateRow(mLastRowInvalidated);
        invalidateRow(row);
        mLastRowInvalidated = row;
    }
    if (m_pressRow >= 0 && (event->buttons() & Qt::LeftButton)) {
        // Small jitters during a click do not start a drag: with a start distance of 10, moving 6
        // across and 4 down is just enough. DragRow is then called once, with the pressed row.
        if (!m_dragging && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            DragRow(m_pressRow);
        }
        if (m_dragging) {
            // Repainted on each move so the drop line follows the pointer; below the last row
            // there is no cell to draw it.
            m_dropRow = row;
            viewport()->update();
        }
    }
    emit MouseMove(pos.x(), pos.y());
}

void TavoSourceList::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton)
        DragReorderRows(RowAt(event->position().toPoint().y()));
    // Cleared on every release, whether or not a drag ran, so no drop line or armed row is left
    // for the next press.
    m_dragging = false;
    m_pressRow = -1;
    m_dropRow = -1;
    viewport()->update();
}

void TavoSourceList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        KeyUp();
        break;
    case Qt::Key_Down:
        KeyDown();
        break;
    case Qt::Key_Left:
        KeyLeft();
        break;
    case Qt::Key_Right:
        KeyRight();
        break;
    default:
        // Other keys go to the base class and return early, skipping the scroll and the repaint.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Runs after the key has acted, so the row that is current now is the one brought into view.
    ScrollToRow(CurrentRow());
    viewport()->update();
    event->accept();
}

void TavoSourceList::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Set before GotFocus is emitted, so that receivers already see the list as focused;
    // focusOutEvent keeps the same order.
    mHasFocus = true;
    viewport()->update();
    emit GotFocus();
}

void TavoSourceList::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    mHasFocus = false;
    if (ListIndex() != -1)
        invalidateRow(ListIndex());
    viewport()->update();
    emit LostFocus();
}
