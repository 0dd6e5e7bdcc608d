// From Next on the device page to the mode choice page on the real main window, for a mounted
// iPod whose database libgpod wrote with N tracks: the worker copies the database into the data
// folder and reads it, the page gate passes it and the mode page is shown. The peer, in the same
// run, is libgpod parsing the same file as a whole process (gpod_bench_peer dump FILE, output to
// /dev/null). Each time is the median of the runs after a first, uncounted one that warms the
// page cache. Memory: this process's peak with the window open, after the first opening and after
// the last (the window, Qt and the opened database), and the peer's peak (wait4's ru_maxrss). The
// page lets the device it no longer shows go before it reads the next, on one reused worker
// thread, so the peak after the last opening should stay within 1.5x of the peak after the first.
// Then Back during Loading (Alt+Left a quarter into an opening): how long until the page is
// ready again and until the worker has stopped; and quitting during Loading: how long the page
// takes to go (it stops and joins its worker).
//
//   QT_QPA_PLATFORM=offscreen pages_bench [tracks]      default: 50000

#include "device/DeviceDetection.h"
#include "pages/winAdvancedOrBasic.h"
#include "pages/winSelectIDevice.h"
#include "window/MainWindowHVX.h"
#include "window/MainWindowHVXToolbar.h"

#include "support/ChildProcess.h"

#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 7;

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QAction *toolbarItem(const char *name)
{
    for (QAction *action : MainWindowHVX::instance().MainToolbar()->actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

// Spins the event loop until pred holds; exits after a minute.
template <typename Pred> void waitFor(Pred pred, const char *what)
{
    QElapsedTimer waited;
    waited.start();
    while (!pred()) {
        if (waited.elapsed() > 60000) {
            std::fprintf(stderr, "gave up waiting for %s\n", what);
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Next on the selected row until the mode page is on top and drawn; milliseconds.
double openOnce(winSelectIDevice *page)
{
    page->Listbox1->setCurrentRow(1);
    bool finished = false;
    const auto watch = QObject::connect(page, &winSelectIDevice::OpeningFinished, page, [&](bool opened) {
        if (!opened) {
            std::fprintf(stderr, "the device did not open\n");
            std::exit(1);
        }
        finished = true;
    });
    QElapsedTimer timer;
    timer.start();
    toolbarItem("tbrNext")->trigger();
    waitFor([&] { return finished; }, "the opening");
    if (!qobject_cast<winAdvancedOrBasic *>(MainWindowHVX::instance().topPage())) {
        std::fprintf(stderr, "the mode page is not on top\n");
        std::exit(1);
    }
    QCoreApplication::processEvents(); // lay out and paint the mode page
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(watch);
    MainWindowHVX::instance().topPage()->Close(); // Back to the device page for the next run
    // The closed page goes as the running program's event loop would let it go; outside exec()
    // processEvents alone leaves deferred deletions waiting, and the page with its device.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    return ms;
}

// Next, then Back (Alt+Left, as the user presses it) after `afterMs` of Loading. Milliseconds until
// the page is ready for the next Next, and until the worker has ended.
std::pair<double, double> backDuringLoading(winSelectIDevice *page, double afterMs)
{
    page->Listbox1->setCurrentRow(1);
    bool ended = false, stopped = false;
    const auto watch = QObject::connect(page, &winSelectIDevice::OpeningAbandoned, page, [&](bool early) {
        ended = true;
        stopped = early;
    });
    toolbarItem("tbrNext")->trigger();
    QElapsedTimer loading;
    loading.start();
    waitFor([&] { return loading.nsecsElapsed() / 1e6 >= afterMs; }, "a quarter of an opening");
    if (!page->IsOpening()) {
        std::fprintf(stderr, "the device opened before Back\n");
        std::exit(1);
    }
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(page->Listbox1, Qt::Key_Left, Qt::AltModifier);
    const double readyMs = double(timer.nsecsElapsed()) / 1e6;
    if (page->IsOpening()) {
        std::fprintf(stderr, "Back did not give the opening up\n");
        std::exit(1);
    }
    waitFor([&] { return ended; }, "the stopped worker");
    const double stoppedMs = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(watch);
    if (!stopped) {
        std::fprintf(stderr, "the worker read the whole device after Back\n");
        std::exit(1);
    }
    return {readyMs, stoppedMs};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int tracks = argc > 1 ? std::atoi(argv[1]) : 50000;

    // The volume, the data folder and the user's folders all inside one scratch folder, set
    // before the volume hub and the data folder are first used.
    const fs::path folder = fs::temp_directory_path() / ("velistra-pagesbench-" + std::to_string(getpid()));
    const fs::path volume = folder / "volumes" / "BENCH-IPOD";
    fs::create_directories(volume / "iPod_Control" / "iTunes");
    const std::string database = (volume / "iPod_Control" / "iTunes" / "iTunesDB").string();
    bench::runChild({GPOD_BENCH_PEER, "write", std::to_string(tracks), database});
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);

    QApplication app(argc, argv);
    // The bench's own volume folder, not the machine's mounts.
    platform::VolumeMonitor::Options volumes;
    volumes.volumeFolders = {folder / "volumes"};
    auto *page = new winSelectIDevice(
        pages::PageSettings{"http://www.example.com", "example.com", std::make_shared<DeviceDetection>(volumes)});
    page->Show(true);
    waitFor([&] { return page->Listbox1->DeviceCount() == 1; }, "the device row");
    const double peakBefore = peakMb();

    std::vector<double> ours, peer, peerMb;
    double peakFirst = 0;
    for (int i = 0; i <= kRuns; ++i) { // the first pair warms the page cache and is not counted
        const double ms = openOnce(page);
        if (i == 0)
            peakFirst = peakMb();
        const bench::ChildSample gpod = bench::runChild({GPOD_BENCH_PEER, "dump", database});
        if (i == 0)
            continue;
        ours.push_back(ms);
        peer.push_back(gpod.ms);
        peerMb.push_back(gpod.peakMb);
    }
    const double ms = median(ours), peerMs = median(peer);
    const double peakLast = peakMb();

    std::vector<double> ready, stopped;
    for (int i = 0; i < kRuns; ++i) {
        const auto [readyMs, stoppedMs] = backDuringLoading(page, ms / 4);
        ready.push_back(readyMs);
        stopped.push_back(stoppedMs);
    }
    // Quitting during Loading: the page goes with its worker, as at the end of the run.
    page->Listbox1->setCurrentRow(1);
    toolbarItem("tbrNext")->trigger();
    QElapsedTimer loading;
    loading.start();
    waitFor([&] { return loading.nsecsElapsed() / 1e6 >= ms / 4; }, "a quarter of an opening");
    if (!page->IsOpening()) {
        std::fprintf(stderr, "the device opened before the quit\n");
        std::exit(1);
    }
    QElapsedTimer quitting;
    quitting.start();
    delete page;
    const double quitMs = double(quitting.nsecsElapsed()) / 1e6;

    std::printf("device of %d tracks, database %.1f MB\n", tracks, double(fs::file_size(database)) / 1e6);
    std::printf("Next to the mode page (ours)       %8.1f ms  (goal under 1000 ms)\n", ms);
    std::printf("libgpod parse, whole process       %8.1f ms  peak %7.1f MB\n", peerMs, median(peerMb));
    std::printf("time ours / libgpod                %8.2fx\n", ms / peerMs);
    std::printf("our peak: %.1f MB with the window open, %.1f MB after one opening, %.1f MB after %d\n", peakBefore,
                peakFirst, peakLast, kRuns + 1);
    std::printf("peak after %d openings / after one  %8.2fx  (goal at most 1.5x)\n", kRuns + 1, peakLast / peakFirst);
    std::printf("Back a quarter into Loading: page ready in %.2f ms, worker stopped in %.1f ms  (goal under 500 ms)\n",
                median(ready), median(stopped));
    std::printf("quitting a quarter into Loading: page and worker gone in %.1f ms  (goal under 2000 ms)\n", quitMs);
    fs::remove_all(folder);
    return 0;
}
