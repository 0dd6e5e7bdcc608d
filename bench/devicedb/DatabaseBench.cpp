// Reading and printing a device database, as whole processes, against libgpod in the same run:
// libgpod writes a database of N tracks, then `itdbdump FILE` and libgpod's parse-and-print of
// the same file (gpod_bench_peer dump FILE) run in turn, output to /dev/null. Each figure is the
// median over the runs of the wall time and of the peak resident size the kernel reports for
// that child (wait4's ru_maxrss). Prints both and the ratios ours / libgpod (below 1: ours is
// faster / smaller).
//
//   devicedb_bench [tracks ...]      default: 50000

#include "support/ChildProcess.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 7;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {50000};

    const auto folder = std::filesystem::temp_directory_path() / ("velistra-dbbench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "iTunesDB").string();
    std::printf("%-8s %8s | %9s %9s | %9s %9s | %6s %6s\n", "tracks", "file MB", "ours ms", "ours MB", "gpod ms",
                "gpod MB", "time", "memory");
    for (int count : sizes) {
        bench::runChild({GPOD_BENCH_PEER, "write", std::to_string(count), file});
        std::vector<double> oursMs, oursMb, gpodMs, gpodMb;
        for (int i = 0; i <= Runs; ++i) { // the first pair warms the page cache and is not counted
            const bench::ChildSample ours = bench::runChild({ITDBDUMP, file});
            const bench::ChildSample gpod = bench::runChild({GPOD_BENCH_PEER, "dump", file});
            if (i == 0)
                continue;
            oursMs.push_back(ours.ms);
            oursMb.push_back(ours.peakMb);
            gpodMs.push_back(gpod.ms);
            gpodMb.push_back(gpod.peakMb);
        }
        const double ms = median(oursMs), mb = median(oursMb), peerMs = median(gpodMs), peerMb = median(gpodMb);
        std::printf("%-8d %8.1f | %9.1f %9.1f | %9.1f %9.1f | %5.2fx %5.2fx\n", count,
                    std::filesystem::file_size(file) / 1e6, ms, mb, peerMs, peerMb, ms / peerMs, mb / peerMb);
    }
    std::printf("time and memory: ours / libgpod on the libgpod-written file (below 1: ours is faster / smaller)\n");
    std::filesystem::remove_all(folder);
    return 0;
}
