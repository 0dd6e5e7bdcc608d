#pragma once
// The device the advanced page's benchmarks time against: 100 000 tracks of every kind written
// by the project's own database writer, a master playlist and one playlist of 20 000 tracks;
// and the timing and peak-memory lines the benchmarks print.

#include "itdbwriter/ItdbWriter.h"

#include <functional>

namespace benchdevice {

inline constexpr int kTracks = 100000;
inline constexpr int kPlaylistTracks = 20000;
inline constexpr const char *kPlaylistName = "Twenty thousand";

// The whole database file.
itdbwriter::Bytes hundredThousandTracks();

// Peak resident memory of the process so far (getrusage), KiB.
long peakMemoryKiB();
// Runs step, then lets the views lay out and paint what changed; milliseconds.
double timeMs(const std::function<void()> &step);
// Resident memory now (VmRSS), KiB.
long residentMemoryKiB();
// One line: what, how long, the memory now and the peak so far.
void report(const char *what, double ms);

} // namespace benchdevice
