// Paint time of one screenful of the source list with 5 000 items against the same list with
// 50: only the rows in view are painted, so the two should cost the same. Runs offscreen.
#include "controls/Icons.h"
#include "controls/TavoSourceList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRuns = 7;
// Each run's time is divided by this count, so one paint, too short to time well alone, is
// averaged over 200.
constexpr int kPaintsPerRun = 200;

struct Sidebar {
    TavoSourceList list;
    double buildSeconds = 0;

    // Appends items rows under PLAYLISTS and leaves the view scrolled to the middle, ready for
    // paintSeconds. The size and row height set the load: 600 / 25 gives the 24 rows that main
    // prints, so these numbers must change together.
    explicit Sidebar(int items)
    {
        const QImage icon = Icons::Picture("playlist");
        list.resize(220, 600);
        list.SetDefaultRowHeight(25);
        list.SetScrollBarVertical(true);
        QElapsedTimer timer;
        timer.start();
        list.AppendSection("LIBRARY", false, false);
        list.AppendSection("PLAYLISTS", true, false);
        for (int i = 0; i < items; ++i) {
            auto item = std::make_shared<TavoSourceListItem>();
            item->Name = QStringLiteral("Playlist number %1 with a longer name").arg(i);
            item->Icon = icon;
            item->BadgeCount = i % 7;
            item->SetEjectButton(i % 11 == 0);
            list.AppendItem(item, "PLAYLISTS", -1, -1);
        }
        // The build time covers both sections and the rows, not the icon or the widget setup
        // above.
        buildSeconds = timer.nsecsElapsed() / 1e9;
        // The middle of the list, with a selected row in view.
        QScrollBar *bar = list.verticalScrollBar();
        // The scroll value is taken as pixels: at 350 the index is (350 + 100) / 25 = 18, which is
        // 100 pixels below the top of the view.
        bar->setValue(bar->maximum() / 2);
        list.SetListIndex((bar->value() + 100) / 25);
    }
};

// Returns the seconds of one paint, from the fastest run, since other work on the machine can only
// add time.
double paintSeconds(Sidebar &sidebar)
{
    // Allocated once, outside the timing, and painted over by each render.
    QImage target(sidebar.list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    double best = 1e100;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPaintsPerRun; ++i) {
            sidebar.list.viewport()->render(&target);
            // Makes the pixels count as used, so the compiler can't drop the work.
            benchmark::DoNotOptimize(target.constBits());
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best / kPaintsPerRun;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is constructed, so this must come first. A value
    // already set by the user stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sidebar few(50);
    Sidebar many(5000);
    const double peer = paintSeconds(few);
    const double large = paintSeconds(many);
    std::printf("one screenful (220 x 600, 24 rows), best of %d runs of %d paints\n", kRuns, kPaintsPerRun);
    std::printf("items   build (s)   paint (ms)\n");
    std::printf("   50   %9.4f   %10.3f   (peer)\n", few.buildSeconds, peer * 1e3);
    std::printf(" 5000   %9.4f   %10.3f   %.2fx the peer's paint time\n", many.buildSeconds, large * 1e3, large / peer);
    return 0;
}
