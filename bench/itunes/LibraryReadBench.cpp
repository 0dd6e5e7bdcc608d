// Reading the host's iTunes library: the header road taken at start-up and the full read of
// every track and playlist, against Python's plistlib.load of the same generated file in the same run.

#include "GeneratedLibrary.h"
#include "itunes/PropertyList.h"
#include "itunes/iTunesClass.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {

constexpr int kTracks = 50000;
constexpr int kRuns = 3;

// Starts from a figure above any real run, so the first run replaces it, then keeps the fastest of
// kRuns. Whatever fn creates is also destroyed inside the timed span, since the clock is read
// after fn returns.
double bestOf(const std::function<void()> &fn)
{
    double best = 1e100;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The figure is what the script prints, not the child's wall time measured here. A return of 0
// means failure, which main turns into exit status 1.
double plistlibSeconds(const std::string &path)
{
    QProcess python;
    python.start(VELISTRA_PYTHON,
                 {VELISTRA_BENCH_DIR "/plistlib_load.py", QString::fromStdString(path), QString::number(kRuns)});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "plistlib failed: %s\n", python.readAllStandardError().constData());
        return 0;
    }
    return python.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("iTunes Library.xml").toStdString();
    {
        const std::string text = benchlib::generateLibrary(kTracks);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the first read; the text itself is freed with the block, before timing starts.
        std::ofstream(path, std::ios::binary) << text;
        std::printf("library: %d tracks, %.1f MB\n", kTracks, text.size() / 1e6);
    }
    const platform::FolderItem file{std::filesystem::path(path)};

    const double header = bestOf([&] {
        auto library = itunes::iTunesClass::openFile(file, true, false, false);
        if (!library || library.value()->ApplicationVersion != "10.2")
            std::abort();
        benchmark::DoNotOptimize(library);
    });
    const double whole = bestOf([&] {
        auto library = itunes::iTunesClass::openFile(file, true, true, true);
        // A read that lost tracks or playlists aborts here instead of passing as a fast one; the
        // first playlist must hold every track.
        if (!library || library.value()->Tracks().size() != kTracks || library.value()->Playlists().size() != 5 ||
            library.value()->Playlists().front()->Tracks.size() != kTracks)
            std::abort();
        benchmark::DoNotOptimize(library);
    });
    const double propertyList = bestOf([&] {
        // Loading the bytes is timed together with the parse.
        auto bytes = file.readAll(1ull << 30);
        auto list = itunes::PropertyList::parse(bytes.value());
        if (!list)
            std::abort();
        benchmark::DoNotOptimize(list);
    });
    const double python = plistlibSeconds(path);

    std::printf("best of %d runs           seconds   plistlib.load / this\n", kRuns);
    std::printf("plistlib.load (peer)   %10.4f\n", python);
    std::printf("header road            %10.6f   %10.0fx\n", header, python / header);
    std::printf("full read, linked      %10.4f   %10.1fx\n", whole, python / whole);
    std::printf("whole file, libplist   %10.4f   %10.2fx\n", propertyList, python / propertyList);
    // The inverse of the table's ratio: 0.1 here is 10x there.
    std::printf("full read / plistlib.load = %.3f (goal at most 0.1)\n", whole / python);
    return python > 0 ? 0 : 1;
}
