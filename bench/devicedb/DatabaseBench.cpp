// Reading and printing a device database, as whole processes, against libgpod in the same run:
// libgpod writes a database of N tracks, then `itdbdump FILE` and libgpod's parse-and-print of
// the same file (gpod_bench_peer dump FILE) run in turn, output to /dev/null. Each figure is the
// median over the runs of the wall time and of the peak resident size the kernel reports for
// that child (wait4's ru_maxrss). Prints both and the ratios ours / libgpod (below 1: ours is
// faster / smaller).
//
//   devicedb_bench [tracks ...]      default: 50000

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int Runs = 7;

struct Sample {
    double ms = 0;
    double peakMb = 0;
};

// Runs argv to the end with its output thrown away; exits when it fails.
Sample runOnce(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(elapsed).count(), usage.ru_maxrss / 1024.0};
}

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
        runOnce({GPOD_BENCH_PEER, "write", std::to_string(count), file});
        std::vector<double> oursMs, oursMb, gpodMs, gpodMb;
        for (int i = 0; i <= Runs; ++i) {  // the first pair warms the page cache and is not counted
            const Sample ours = runOnce({ITDBDUMP, file});
            const Sample gpod = runOnce({GPOD_BENCH_PEER, "dump", file});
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
