// The flicker-free label, the buffered canvas, the animated toolbar button and the icons.
#include "controls/AnimatedToolbar.h"
#include "controls/DoubleBufferCanvas.h"
#include "controls/Icons.h"
#include "controls/StaticTextFlickerFree.h"

#include <QAction>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the pixels in area whose grey value is below 100, so faint anti-aliased edges are left
// out. QRect's right and bottom are the last column and row inside it, hence the <= in both loops:
// QRect(0, 17, 403, 3) covers rows 17 to 19. The area must lie within the image, because pixel()
// has no valid result outside it.
int darkPixels(const QImage &image, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 100;
    return n;
}

TEST(StaticTextFlickerFree, ShowsOneWrappedLineInTwentyPixels)
{
    QWidget page;
    page.resize(403, 60);
    auto *label = new StaticTextFlickerFree(&page);
    label->setGeometry(0, 0, 403, 20);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    label->SetText("Added 12 files");
    QImage image = label->grab().toImage();
    EXPECT_GT(darkPixels(image, QRect(0, 0, 100, 20)), 0);
    // No letter of this text reaches below the baseline, so ink in rows 17 to 19 would mean the
    // line sits too low or has wrapped. A text with a g or p could not be checked this way.
    EXPECT_EQ(darkPixels(image, QRect(0, 17, 403, 3)), 0) << "the baseline sits at 15";

    label->SetText("");
    // An emptied label must also erase what it drew before, not just skip drawing.
    EXPECT_EQ(darkPixels(label->grab().toImage(), label->rect()), 0);

    label->setGeometry(0, 0, 60, 60); // a text wider than the label wraps at its width
    label->SetText("one two three four five six");
    image = label->grab().toImage();
    // Ink from row 20 downwards can only come from a second or later line.
    EXPECT_GT(darkPixels(image, QRect(0, 20, 60, 40)), 0);
}

// Draws a one-pixel red line at x 50; a canvas shown larger before leaves its buffer larger.
class LineCanvas : public DoubleBufferCanvas {
public:
    using DoubleBufferCanvas::DoubleBufferCanvas;

protected:
    void Paint(QPainter &g) override { g.fillRect(50, 0, 1, height(), Qt::red); }
};

TEST(DoubleBufferCanvas, ShowsASmallerControlOneToOneFromItsKeptBuffer)
{
    QWidget page;
    page.resize(400, 100);
    auto *canvas = new LineCanvas(&page, true);
    canvas->setGeometry(0, 0, 300, 40);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Grabbing forces a paint, so the buffer has been sized before its size is asked for.
    canvas->grab();
    EXPECT_EQ(canvas->BackBufferSize(), QSize(300, 40));

    canvas->setGeometry(0, 0, 100, 20);
    const QImage image = canvas->grab().toImage();
    EXPECT_EQ(canvas->BackBufferSize(), QSize(300, 40)); // kept, not shrunk
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::red));
    // Stretching the 300-pixel buffer onto the 100-pixel control would move the line from x 50 to
    // 50 * 100 / 300, about 16. Red at 50 and none at 16 together rule out scaling.
    EXPECT_NE(image.pixelColor(16, 10), QColor(Qt::red));

    canvas->setGeometry(0, 0, 350, 10); // wider but lower: a new buffer of exactly that size
    canvas->grab();
    // The height of 40 is not carried over: one dimension too small replaces the whole buffer,
    // giving 350 by 10 and not 350 by 40.
    EXPECT_EQ(canvas->BackBufferSize(), QSize(350, 10));
}

TEST(DoubleBufferCanvas, BufferedWithoutContentShowsTheFillColour)
{
    QWidget page;
    auto *canvas = new DoubleBufferCanvas(&page, true);
    canvas->setGeometry(0, 0, 50, 20);
    // The spy has to listen before show(), or the single Open signal would be missed.
    QSignalSpy opened(canvas, &DoubleBufferCanvas::Open);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(canvas->grab().toImage().pixelColor(25, 10), canvas->palette().color(QPalette::Window));
    EXPECT_FALSE(DoubleBufferCanvas().IsDoubleBuffered());
}

// Makes one plain 8 by 8 icon per colour. Each gets a cache key of its own, which indexOf needs to
// tell the frames apart.
QList<QIcon> coloured(std::initializer_list<Qt::GlobalColor> colours)
{
    QList<QIcon> icons;
    for (Qt::GlobalColor colour : colours) {
        QPixmap pixmap(8, 8);
        pixmap.fill(colour);
        icons << QIcon(pixmap);
    }
    return icons;
}

// QIcon has no equality operator, so icons are matched by cache key, which copies share. An icon
// drawn alike but built separately is not found and gives -1.
int indexOf(const QList<QIcon> &frames, const QIcon &icon)
{
    for (int i = 0; i < frames.size(); ++i)
        if (frames[i].cacheKey() == icon.cacheKey())
            return i;
    return -1;
}

// Without AddAnimation beforehand, start and stop must change neither text, tip nor icon, and no
// timer may appear, even though both calls pass new texts.
TEST(AnimatedToolbar, UnregisteredButtonIsLeftAlone)
{
    QAction next("Next");
    next.setToolTip("tip");
    AnimatedToolbar::StartAnimation(&next, "Loading", "other");
    AnimatedToolbar::StopAnimation(&next, "Stopped", "other");
    EXPECT_EQ(next.text(), "Next");
    EXPECT_EQ(next.toolTip(), "tip");
    EXPECT_TRUE(next.icon().isNull());
    EXPECT_EQ(AnimatedToolbar::TimerOf(&next), nullptr);
}

TEST(AnimatedToolbar, StepsThroughItsFramesAndRestsOnTheStopIcon)
{
    const QList<QIcon> frames = Icons::ProgressWheelFrames();
    ASSERT_EQ(frames.size(), 12);
    const QIcon stop = Icons::Icon("rightarrow");
    QAction next("Next");
    next.setToolTip("tip");
    AnimatedToolbar::AddAnimation(&next, frames, stop);
    EXPECT_EQ(next.text(), "Next");

    AnimatedToolbar::StartAnimation(&next, "Loading", "");
    EXPECT_EQ(next.text(), "Loading");
    // An empty tip argument keeps the present tip.
    EXPECT_EQ(next.toolTip(), "tip");
    // The first frame is shown by the start itself, before any tick.
    EXPECT_EQ(indexOf(frames, next.icon()), 0);
    AnimatedToolbarTimer *timer = AnimatedToolbar::TimerOf(&next);
    ASSERT_NE(timer, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(timer->FramesShown() >= 3, 5000);
    EXPECT_EQ(timer->interval(), 100);
    // The first tick shows frame 0 again, so after n ticks the index is (n - 1) % 12: 3 ticks give
    // 2, 13 give 0.
    EXPECT_EQ(indexOf(frames, next.icon()), (timer->FramesShown() - 1) % 12);

    AnimatedToolbar::StopAnimation(&next, "Next", "");
    EXPECT_EQ(next.text(), "Next");
    EXPECT_EQ(next.icon().cacheKey(), stop.cacheKey());
    EXPECT_EQ(AnimatedToolbar::TimerOf(&next), nullptr);
    // Longer than two 100 ms intervals, so a timer still running would have replaced the stop
    // icon.
    QTest::qWait(250);
    EXPECT_EQ(next.icon().cacheKey(), stop.cacheKey());
    AnimatedToolbar::StopAnimation(&next, "Next", ""); // a second stop finds no timer
    EXPECT_EQ(next.icon().cacheKey(), stop.cacheKey());
}

// Each animation counts in its own frames, so a shorter list is never indexed past its end and
// a new start begins at the first frame.
TEST(AnimatedToolbar, EachAnimationCountsItsOwnFrames)
{
    const QList<QIcon> twelve = Icons::ProgressWheelFrames();
    const QList<QIcon> three = coloured({Qt::red, Qt::green, Qt::blue});
    QAction wheel("a"), dots("b");
    AnimatedToolbar::AddAnimation(&wheel, twelve, QIcon());
    AnimatedToolbar::AddAnimation(&dots, three, QIcon());
    AnimatedToolbar::StartAnimation(&wheel, "Loading", "");
    // The wheel gets at least five ticks ahead first; a counter shared with the three-frame list
    // would then already be past its end.
    QTRY_VERIFY_WITH_TIMEOUT(AnimatedToolbar::TimerOf(&wheel)->FramesShown() >= 5, 5000);
    AnimatedToolbar::StartAnimation(&dots, "Loading", "");
    // Five ticks take the three frames past their wrap: 0, 1, 2, 0, 1. The expected index is
    // worked out from the count, so a tick that slips in unseen does no harm.
    for (int tick = 0; tick < 5; ++tick) {
        const int before = AnimatedToolbar::TimerOf(&dots)->FramesShown();
        QTRY_VERIFY_WITH_TIMEOUT(AnimatedToolbar::TimerOf(&dots)->FramesShown() > before, 5000);
        EXPECT_EQ(indexOf(three, dots.icon()), (AnimatedToolbar::TimerOf(&dots)->FramesShown() - 1) % 3);
    }
    AnimatedToolbar::StopAnimation(&wheel, "", "");
    AnimatedToolbar::AddAnimation(&wheel, three, QIcon()); // replaced: the next start uses it
    AnimatedToolbar::StartAnimation(&wheel, "Again", "");
    EXPECT_EQ(indexOf(three, wheel.icon()), 0);
    // No event loop runs between the start and this check, so the count is still 0 although the
    // first frame is already showing.
    EXPECT_EQ(AnimatedToolbar::TimerOf(&wheel)->FramesShown(), 0);
}

TEST(AnimatedToolbar, EmptyFrameListNeverIndexes)
{
    QAction next("Next");
    AnimatedToolbar::AddAnimation(&next, {}, QIcon());
    AnimatedToolbar::StartAnimation(&next, "Loading", "");
    // Leaves time for a tick at 100 ms, where an empty list would fail if it were indexed or used
    // as a divisor.
    QTest::qWait(150);
    EXPECT_EQ(next.text(), "Loading");
    EXPECT_TRUE(next.icon().isNull());
}

TEST(Icons, EveryNameHasOurOwnDrawing)
{
    for (const QString &name : Icons::Names()) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = Icons::OwnIcon(name).pixmap(32, 32).toImage();
        ASSERT_FALSE(image.isNull());
        // Counts pixels that are not fully transparent; a blank pixmap is not null, so the null
        // check alone would let it pass.
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(painted, 20);
        EXPECT_FALSE(Icons::Icon(name).isNull());
        EXPECT_EQ(Icons::Picture(name).size(), QSize(16, 16));
    }
    EXPECT_TRUE(Icons::Icon("no-such-icon").isNull());
    const QList<QIcon> frames = Icons::ProgressWheelFrames();
    // The images are compared, not the cache keys: separately built icons differ in key even when
    // their drawings are identical.
    EXPECT_NE(frames[0].pixmap(32).toImage(), frames[1].pixmap(32).toImage());
}

} // namespace
