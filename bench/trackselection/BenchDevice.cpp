/*
 * Builds the benchmark device in memory and measures the steps run on it. Every field is computed
 * from the track's index, so each run gets the same database. The report line reads memory when it
 * prints, after the timed step has ended.
 */
#include "BenchDevice.h"

#include <QApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace w = itdbwriter;

namespace benchdevice {

w::Bytes hundredThousandTracks()
{
    w::DatabaseSpec spec;
    spec.tracks.reserve(kTracks);
    // Indexed by i % 11, so six tracks in eleven get type 1: 54546 of the 100000.
    const int mediaTypes[] = {1, 1, 1, 1, 1, 1, 2, 4, 8, 64, 6};
    for (int i = 0; i < kTracks; ++i) {
        w::TrackSpec track;
        track.id = i + 1;
        track.mediaType = mediaTypes[i % 11];
        track.fileSize = 3'000'000u + std::uint32_t(std::int64_t(i) * 7919 % 9000000);
        track.lengthMs = 120'000u + std::uint32_t(std::int64_t(i) * 104729 % 300000);
        track.rating = std::uint8_t((i % 6) * 20);
        track.playCount = i * 31 % 500;
        // 48271 shares no factor with 100000, so each title number occurs once, out of order: 0,
        // 48271, 96542, 44813. The product passes 32 bits, hence the 64-bit cast.
        track.texts = {{1, "Title " + std::to_string(std::int64_t(i) * 48271 % kTracks)},
                       {2, ":iPod_Control:Music:F00:T" + std::to_string(i) + ".mp3"},
                       {3, "Album " + std::to_string(i / 12)},
                       {4, "Artist " + std::to_string(std::int64_t(i) * 16807 % 4000)},
                       {5, "Genre " + std::to_string(i % 40)}};
        spec.tracks.push_back(std::move(track));
    }
    w::PlaylistSpec master;
    master.name = "iPod";
    master.master = 1;
    w::PlaylistSpec big;
    big.name = kPlaylistName;
    for (int i = 0; i < kTracks; ++i)
        master.trackIds.push_back(i + 1);
    // Every fifth id, backwards from 100000 down to 5, so none repeats.
    for (int i = 0; i < kPlaylistTracks; ++i)
        big.trackIds.push_back(kTracks - i * 5);
    // The master goes first; the track list benchmark takes the big playlist by index 1.
    spec.playlists = {master, big};
    return w::buildDatabase(spec);
}

long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double timeMs(const std::function<void()> &step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long residentMemoryKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

void report(const char *what, double ms)
{
    std::printf("%-48s %9.1f ms   now %7ld KiB   peak %7ld KiB\n", what, ms, residentMemoryKiB(), peakMemoryKiB());
    std::fflush(stdout);
}

} // namespace benchdevice
