// The source list on a real (offscreen) window: its pixels, mouse, drag and keys.
#include "controls/Icons.h"
#include "controls/TavoSourceList.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kRow = 25; // the advanced page's row height

SourceListItemPtr item(const QString &name, int badge = 0)
{
    // Loaded once and shared by the items; a static local also waits until the first call, when
    // the application object exists.
    static const QImage icon = Icons::Picture("music");
    auto node = std::make_shared<TavoSourceListItem>();
    node->Name = name;
    node->Icon = icon;
    node->BadgeCount = badge;
    return node;
}

QRgb at(const QImage &image, int x, int y)
{
    // Drops the alpha byte, so that a pixel compares equal to a plain 0xRRGGBB number.
    return image.pixel(x, y) & 0xFFFFFF;
}

// LIBRARY(0) Music(1) Movies(2) Podcasts(3, badge 12) PLAYLISTS(4) Party(5) Road(6, eject).
struct Fixture {
    // The list is a child of the window, which deletes it, so the fixture holds only a plain
    // pointer.
    QWidget window;
    TavoSourceList *list;

    explicit Fixture(int style = 0, int width = 220)
    {
        window.resize(width, 300);
        list = new TavoSourceList(&window);
        list->setGeometry(0, 0, width, 300);
        list->SetDefaultRowHeight(kRow);
        list->SetStyle(style);
        // The sections go in before the items, since AppendItem finds its section by name.
        list->AppendSection("LIBRARY", false, false);
        list->AppendSection("PLAYLISTS", true, false);
        for (const char *name : {"Music", "Movies"})
            list->AppendItem(item(name), "LIBRARY", -1, -1);
        list->AppendItem(item("Podcasts", 12), "LIBRARY", -1, -1);
        list->AppendItem(item("Party"), "PLAYLISTS", -1, -1);
        // Road has a badge count as well as an eject button, so the drawing test can show that the
        // button takes the badge's place.
        auto road = item("Road", 3);
        road->SetEjectButton(true);
        list->AppendItem(road, "PLAYLISTS", -1, -1);
        window.show();
        window.activateWindow();
        // A widget has real keyboard focus only in an active window, and the colour of the
        // selection depends on focus. Setting the focus therefore comes after the wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        list->setFocus();
    }
    QWidget *view() const { return list->viewport(); }
    // Right-aligned parts are measured from the viewport's edge, which lies further left than the
    // list's own edge when a scroll bar is shown.
    int W() const { return list->viewport()->width(); }
    QImage shot() const { return list->viewport()->grab().toImage(); }
};

void send(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The event takes both the button that changed and the buttons held after the change.
    // Positions are in the target's coordinates, so with a scrolled list they count from the
    // visible top.
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void click(QWidget *target, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    // On the press the held buttons include the one pressed; on the release none are left.
    send(target, QEvent::MouseButtonPress, pos, button, button);
    send(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

void hover(QWidget *target, QPoint pos)
{
    // Qt discards a move with no button held when the widget has mouse tracking off, so the hover
    // tests also need the list to have switched tracking on for its viewport.
    send(target, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}

TEST(TavoSourceListWidget, PaintsBackgroundAndTheSelectionGradient)
{
    Fixture f;
    // Rows count sections too: y = 3 * 25 + 10 = 85 falls in row 3, and ListIndex uses the same
    // numbering.
    click(f.view(), {60, 3 * kRow + 10}); // Podcasts
    ASSERT_EQ(f.list->ListIndex(), 3);
    QImage image = f.shot();
    EXPECT_EQ(at(image, 150, 2 * kRow + 20), 0xD1D7DFu); // an unselected row
    EXPECT_EQ(at(image, 150, 0 * kRow + 22), 0xD1D7DFu); // a section row
    // Seven rows end at y = 175, so y = 205 is empty space below them.
    EXPECT_EQ(at(image, 150, 8 * kRow + 5), 0xD1D7DFu);  // below the last row
    EXPECT_EQ(at(image, 150, 3 * kRow), 0x4580C8u);      // top line
    // Line i blends bottom * i / 25 + top * (25 - i) / 25, fraction dropped per channel; the top
    // is 0x3F7AC6, dark enough for the white name, the bottom 0x1C58AE.
    EXPECT_EQ(at(image, 150, 3 * kRow + 1), qRgb(61, 120, 197) & 0xFFFFFFu);
    EXPECT_EQ(at(image, 150, 3 * kRow + 24), qRgb(29, 89, 174) & 0xFFFFFFu);

    // This local is also a child of the window. It is declared after the fixture and so destroyed
    // before it, which takes it out of the window's children; in the other order the window would
    // delete an object on the stack.
    QLineEdit elsewhere(&f.window); // focus leaves: the inactive look
    elsewhere.show();
    elsewhere.setFocus();
    ASSERT_FALSE(f.list->HasFocus());
    // Podcasts is still selected, so only the loss of focus can change the colours in this second
    // picture.
    image = f.shot();
    EXPECT_EQ(at(image, 150, 3 * kRow), 0xA2B0CAu);
    EXPECT_EQ(at(image, 150, 3 * kRow + 1), qRgb(174, 188, 212) & 0xFFFFFFu);
}

TEST(TavoSourceListWidget, SelectedSectionGetsNoHighlight)
{
    Fixture f;
    click(f.view(), {60, 4 * kRow + 10});
    EXPECT_EQ(f.list->ListIndex(), 4);
    // The second line of the row would show the gradient if the section were highlighted; the
    // click still makes it the current row.
    EXPECT_EQ(at(f.shot(), 150, 4 * kRow + 1), 0xD1D7DFu);
}

TEST(TavoSourceListWidget, DrawsTrianglesEjectCircleAndBadgePill)
{
    for (int style : {1, 2}) {
        SCOPED_TRACE(style);
        Fixture f(style);
        const int a = SourceListTree::SectionTriangleOffset(style);
        QImage image = f.shot();
        // Eight lines down, the middle of a triangle that points down is filled.
        EXPECT_EQ(at(image, a + 7, 4 * kRow + 8), 0x818F9Du); // PLAYLISTS, pointing down
        f.list->CollapseSection("PLAYLISTS");
        image = f.shot();
        EXPECT_EQ(at(image, a + 5, 4 * kRow + 10), 0x818F9Du); // pointing right
        // A triangle that points right narrows towards its tip, so this pixel above the tip is
        // background.
        EXPECT_EQ(at(image, a + 9, 4 * kRow + 7), 0xD1D7DFu);
    }

    // A fresh fixture in style 0, with nothing collapsed, because the Road row has to be visible.
    Fixture f;
    const QImage image = f.shot();
    const int W = f.W();
    // Eject: a 14 x 14 circle at (W - 21, 3) in the unhovered colour; Road shows no badge.
    EXPECT_EQ(at(image, W - 19, 6 * kRow + 10), 0x99AAC5u);
    EXPECT_EQ(at(image, W - 14, 6 * kRow + 15), 0x99AAC5u);
    EXPECT_EQ(at(image, W - 14, 6 * kRow + 2), 0xD1D7DFu);
    // Badge: a pill of the badge width ending 5 pixels from the edge, vertically centred.
    const TavoSourceListItem &podcasts = *f.list->RowNode(3);
    const int bw = f.list->BadgeWidth(podcasts);
    // The probes sit 3 pixels inside either end of the pill, so it must be wide enough for them to
    // be two different places.
    ASSERT_GT(bw, 15);
    const int pillHeight = QFontMetrics(f.list->RowFont(11, true)).height() + 1;
    // Both halves are whole-number divisions, as in the painting: with a pill 14 high, top is 75 +
    // 12 - 7 = 80.
    const int top = 3 * kRow + kRow / 2 - pillHeight / 2;
    EXPECT_EQ(at(image, W - bw - 5 + 3, top + pillHeight / 2), 0x99AAC5u);
    EXPECT_EQ(at(image, W - 5 - 3, top + pillHeight / 2), 0x99AAC5u);
    EXPECT_EQ(at(image, W - bw - 5, top), 0xD1D7DFu); // rounded corner
    EXPECT_EQ(at(image, W - 4, top + pillHeight / 2), 0xD1D7DFu);
}

TEST(TavoSourceListWidget, HideShowFollowsTheMouseAlsoWhenScrolled)
{
    Fixture f;
    // The size is set before scrolling, because seven rows fit into 300 pixels and leave nothing
    // to scroll. At 100 pixels the range is 175 - 100 = 75, just enough for the value set below.
    f.window.resize(220, 100);
    f.list->setGeometry(0, 0, 220, 100);
    f.list->SetScrollBarVertical(true);
    f.list->verticalScrollBar()->setValue(3 * kRow); // PLAYLISTS now at the viewport's row 1
    const int W = f.W();
    // True when the strip at the right end of a visible row holds nothing but background, that is,
    // when no hide/show label is drawn there. The row is counted from the viewport's top, not from
    // the first row of the list.
    auto bandIsPlain = [&](int viewRow) {
        const QImage image = f.shot();
        for (int x = W - 32; x < W - 5; ++x)
            for (int y = viewRow * kRow; y < viewRow * kRow + 20; ++y)
                if (at(image, x, y) != 0xD1D7DFu)
                    return false;
        return true;
    };
    hover(f.view(), {60, 1 * kRow + 5});
    EXPECT_FALSE(bandIsPlain(1));
    hover(f.view(), {60, 2 * kRow + 5});
    EXPECT_TRUE(bandIsPlain(1));
    QEvent leave(QEvent::Leave);
    // The label has to be showing again before the leave event, or the check after it would pass
    // without testing anything.
    hover(f.view(), {60, 1 * kRow + 5});
    QApplication::sendEvent(f.view(), &leave);
    EXPECT_TRUE(bandIsPlain(1));
    EXPECT_EQ(f.list->ItemUnderMouse(), nullptr);
}

TEST(TavoSourceListWidget, ClicksUseTheViewportWidthBesideAScrollBar)
{
    Fixture f;
    f.list->SetScrollBarVertical(true); // always on: the rows are narrower than the control
    // Without a narrower viewport both widths would be the same and the test would prove nothing.
    ASSERT_LT(f.W(), f.list->width());
    QSignalSpy eject(f.list, &TavoSourceList::ClickedEjectButton);
    QSignalSpy selected(f.list, &TavoSourceList::SelectedItem);
    EXPECT_EQ(at(f.shot(), f.W() - 19, 6 * kRow + 10), 0x99AAC5u);
    // x = W - 10 lies within the circle, which runs from W - 21 to W - 8. The click goes to the
    // eject button alone and leaves the list without a selection.
    click(f.view(), {f.W() - 10, 6 * kRow + 10});
    EXPECT_EQ(eject.count(), 1);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(f.list->ListIndex(), -1);
}

TEST(TavoSourceListWidget, ClickEventsReachTheOwner)
{
    Fixture f;
    QSignalSpy selected(f.list, &TavoSourceList::SelectedItem);
    QSignalSpy contextual(f.list, &TavoSourceList::ContextualClickedItem);
    QSignalSpy collapsed(f.list, &TavoSourceList::CollapsedSection);
    QSignalSpy doubled(f.list, &TavoSourceList::DoubleClickedItem);
    click(f.view(), {60, 1 * kRow + 10});
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<SourceListItemPtr>()->Name, "Music");
    send(f.view(), QEvent::MouseButtonDblClick, {60, 1 * kRow + 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(doubled.count(), 1);
    click(f.view(), {60, 2 * kRow + 10}, Qt::RightButton);
    EXPECT_EQ(contextual.count(), 1);
    // The right click leaves no row selected, although Music was selected before it.
    EXPECT_EQ(f.list->ListIndex(), -1);
    click(f.view(), {f.W() - 20, 4 * kRow + 10});
    EXPECT_EQ(collapsed.count(), 1);
    // Collapsing PLAYLISTS takes Party and Road out of the rows: 7 - 2 = 5.
    EXPECT_EQ(f.list->ListCount(), 5);
    // A double click on a row without a node, after a click elsewhere, is nobody's.
    send(f.view(), QEvent::MouseButtonDblClick, {60, 7 * kRow + 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(doubled.count(), 1);
}

TEST(TavoSourceListWidget, NamesStopBeforeTheEdgeAndKeepTheirFont)
{
    Fixture f;
    auto longName = item(QString(60, QLatin1Char('W')));
    longName->ShowBadge = false;
    // An item joins the end of its section, so this one pushes PLAYLISTS to row 5, Party to 6 and
    // Road to 7.
    f.list->AppendItem(longName, "LIBRARY", -1, -1); // row 4
    auto plain = item("Same name");
    auto ejecting = item("Same name");
    ejecting->SetEjectButton(true);
    f.list->AppendItem(plain, "PLAYLISTS", -1, -1);    // row 8
    f.list->AppendItem(ejecting, "PLAYLISTS", -1, -1); // row 9
    f.window.resize(220, 400);
    f.list->setGeometry(0, 0, 220, 400);
    const QImage image = f.shot();
    const int W = f.W();
    // Sixty wide letters cannot fit into the row, so the name has to be cut; its last five columns
    // must stay background.
    for (int x = W - 5; x < W; ++x)
        for (int y = 4 * kRow; y < 4 * kRow + kRow; ++y)
            ASSERT_EQ(at(image, x, y), 0xD1D7DFu) << x << "," << y;
    // The eject glyph's font does not reach the name drawn after it.
    const QRect name(35, 0, 80, 20);
    EXPECT_EQ(image.copy(name.translated(0, 8 * kRow)), image.copy(name.translated(0, 9 * kRow)));
}

TEST(TavoSourceListWidget, ZeroRowHeightPaintsAndClicksSafely)
{
    Fixture f;
    // A height of 0 must not remain as the row height, since turning a y position into a row needs
    // a height of at least 1.
    f.list->SetDefaultRowHeight(0);
    click(f.view(), {60, 3});
    const QImage image = f.shot();
    EXPECT_FALSE(image.isNull());
    EXPECT_GE(f.list->DefaultRowHeight(), 1);
}

TEST(TavoSourceListWidget, DragReordersRowsBySyntheticMouse)
{
    QWidget window;
    window.resize(220, 300);
    auto *list = new TavoSourceList(&window);
    list->setGeometry(0, 0, 220, 300);
    list->SetDefaultRowHeight(kRow);
    // Fixture passes false as the last argument for both of its sections; the list here is built
    // by hand with true.
    list->AppendSection("S", true, true);
    for (const char *name : {"A", "B", "C"})
        list->AppendItem(item(name), "S", -1, -1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy dragging(list, &TavoSourceList::DraggingItem);
    QWidget *view = list->viewport();
    send(view, QEvent::MouseButtonPress, {60, 1 * kRow + 10}, Qt::LeftButton, Qt::LeftButton);
    // During a drag the changed button is none while the left one stays held; without the held
    // button this would be a mere hover.
    send(view, QEvent::MouseMove, {60, 2 * kRow + 10}, Qt::NoButton, Qt::LeftButton);
    send(view, QEvent::MouseMove, {60, 3 * kRow + 10}, Qt::NoButton, Qt::LeftButton);
    send(view, QEvent::MouseButtonRelease, {60, 3 * kRow + 10}, Qt::LeftButton, Qt::NoButton);
    // Two moves and a release make one drag, reported once.
    ASSERT_EQ(dragging.count(), 1);
    QStringList rows;
    for (int row = 0; row < list->ListCount(); ++row)
        rows << list->RowNode(row)->Name;
    // A goes from row 1 to row 3, and B and C each move up by one.
    EXPECT_EQ(rows, QStringList({"S", "B", "C", "A"}));
    EXPECT_EQ(list->RowNode(list->ListIndex())->Name, "A"); // the moved row stays selected
}

TEST(TavoSourceListWidget, KeyboardWalksAndSelectsLikeAClick)
{
    Fixture f;
    QSignalSpy selected(f.list, &TavoSourceList::SelectedItem);
    QTest::keyClick(f.list, Qt::Key_Down);
    QTest::keyClick(f.list, Qt::Key_Down);
    // With nothing selected the first Down skips the LIBRARY row and selects Music, so the second
    // one reaches Movies.
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected[1][0].value<SourceListItemPtr>()->Name, "Movies");
    EXPECT_EQ(at(f.shot(), 150, 2 * kRow), 0x4580C8u); // highlighted, focused
    QTest::keyClick(f.list, Qt::Key_Down);
    QTest::keyClick(f.list, Qt::Key_Down); // rests on PLAYLISTS
    // Left collapses the section the selection rests on, which removes its two items; Right brings
    // them back, so the next Down can enter Party.
    QTest::keyClick(f.list, Qt::Key_Left);
    EXPECT_EQ(f.list->ListCount(), 5);
    QTest::keyClick(f.list, Qt::Key_Right);
    QTest::keyClick(f.list, Qt::Key_Down);
    EXPECT_EQ(selected.last()[0].value<SourceListItemPtr>()->Name, "Party");
}

TEST(TavoSourceListWidget, FiveThousandRowsScrollToTheEnd)
{
    Fixture f;
    // PLAYLISTS is the last section, so the last item added is also the last row of the list.
    for (int i = 0; i < 5000; ++i)
        f.list->AppendItem(item(QString("Playlist %1").arg(i)), "PLAYLISTS", -1, -1);
    f.list->SetScrollBarVertical(true);
    QScrollBar *bar = f.list->verticalScrollBar();
    // There are 5007 rows, 125175 pixels in all; with a viewport 300 high the bar ends at 124875.
    EXPECT_EQ(bar->maximum(), f.list->ListCount() * kRow - f.view()->height());
    bar->setValue(bar->maximum());
    QSignalSpy selected(f.list, &TavoSourceList::SelectedItem);
    // Scrolled to the end, the last row touches the viewport's lower edge, so 5 pixels above that
    // edge is inside it.
    click(f.view(), {60, f.view()->height() - 5});
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<SourceListItemPtr>()->Name, "Playlist 4999");
}

} // namespace
