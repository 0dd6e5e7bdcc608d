// A whole copy run of the copy engine (track mode, no importer, the program's pattern) against
// `cp -r` of the same device files, in the same run: about 2 GB in a few hundred files
// (throughput), and 20 000 small files (the cost per file). Prints each median time and the
// throughput ratio ours / cp (1.0 is as fast as cp; the goal is at least 0.95).
//
// usage: copy_engine_bench [FOLDER [large|small]]   (FOLDER on the file system to measure;
// default: the temporary folder; both shapes unless one is named)

#include "copy/iPodFileExporter.h"
#include "device/iPod.h"
#include "itdbwriter/ItdbWriter.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// Odd, so that the median is a time that was really measured and each shape gets a true middle
// value.
constexpr int kRepetitions = 3;

struct Shape {
    const char *name;
    int files;
    std::size_t bytesPerFile;
};

// A volume with the given files spread over the usual 50 music folders, and its database.
fs::path makeVolume(const fs::path &root, const Shape &shape)
{
    const fs::path volume = root / "BENCHPOD";
    fs::create_directories(volume / "iPod_Control" / "iTunes");
    std::vector<char> block(shape.bytesPerFile);
    // The fixed seed gives the same bytes on every run of the program, so figures from different
    // runs compare like with like.
    std::mt19937 random(7);
    for (auto &b : block)
        b = static_cast<char>(random());
    itdbwriter::DatabaseSpec spec;
    itdbwriter::PlaylistSpec master;
    master.name = "BENCHPOD";
    master.master = 1;
    for (int i = 0; i < shape.files; ++i) {
        char folder[8], name[16];
        // Gives F00 to F49, with file 50 back in F00. The buffers hold the longest names used
        // here: T19999.m4a takes 11 of 16 bytes with its end mark.
        std::snprintf(folder, sizeof folder, "F%02d", i % 50);
        std::snprintf(name, sizeof name, "T%05d.m4a", i);
        const fs::path file = volume / "iPod_Control" / "Music" / folder / name;
        fs::create_directories(file.parent_path());
        block[static_cast<std::size_t>(i) % block.size()] ^= 1; // no two files alike
        std::ofstream(file, std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));

        itdbwriter::TrackSpec track;
        // Track ids start at 1. The same id goes into the master playlist below, which is what
        // ties the playlist entry to the track.
        track.id = i + 1;
        track.fileSize = static_cast<std::uint32_t>(shape.bytesPerFile);
        // The location must name the file just written, with colons between the folders, or the
        // engine finds no file for the track. Twelve tracks share an album and 120 an artist, so
        // track 125 is in Album 10 by Artist 1.
        track.texts = {{1, "Track " + std::to_string(i)},
                       {2, std::string(":iPod_Control:Music:") + folder + ":" + name},
                       {3, "Album " + std::to_string(i / 12)},
                       {4, "Artist " + std::to_string(i / 120)}};
        spec.tracks.push_back(track);
        master.trackIds.push_back(track.id);
    }
    spec.playlists.push_back(master);
    // Needs the finished spec: a track added after this call would be on the disk but not in the
    // database.
    const auto bytes = itdbwriter::buildDatabase(spec);
    std::ofstream(volume / "iPod_Control" / "iTunes" / "iTunesDB", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return volume;
}

// Times one call of run by the steady clock. A false result ends the whole program, because the
// time of a partial copy would spoil the median.
double seconds(const std::function<bool()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    if (!run()) {
        std::fprintf(stderr, "a copy failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs cp as a child process and waits for it, so the time includes starting the process. True
// only when it was started, was waited for and exited with code 0.
bool runCp(const fs::path &from, const fs::path &to)
{
    const std::string src = from.string(), dst = to.string();
    // The pointers lead into src and dst, which must therefore live until the spawn. The list ends
    // with a null pointer, as the call requires.
    const char *argv[] = {"cp", "-r", src.c_str(), dst.c_str(), nullptr};
    pid_t pid = 0;
    int status = 0;
    return ::posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char **>(argv), environ) == 0 &&
           ::waitpid(pid, &status, 0) == pid && status == 0;
}

// Takes a copy, so the caller's order stays. The list must not be empty. With three values it
// returns the second smallest; with an even count, the upper of the middle two.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void measure(const fs::path &base, const Shape &shape)
{
    const fs::path root = base / shape.name;
    // Starts from an empty folder for this shape, so nothing left there can be counted or copied.
    fs::remove_all(root);
    const fs::path volume = makeVolume(root, shape);
    fs::create_directories(root / "data");
    auto opened = iPod::CreateiPod(platform::FolderItem(volume), platform::FolderItem(root / "data"));
    if (!opened) {
        std::fprintf(stderr, "cannot open the bench device: %s\n", opened.error().describe().c_str());
        std::exit(1);
    }
    const auto device = opened.value();
    ::sync();

    std::vector<double> ours, cp;
    for (int r = 0; r < kRepetitions; ++r) {
        // Alternate who goes first, and start each from written-back disks.
        for (int turn = 0; turn < 2; ++turn) {
            // With r = 0 ours goes first, with r = 1 cp does, with r = 2 ours again. Neither side
            // then always gets the file cache the other has warmed.
            const bool oursNow = (turn + r) % 2 == 0;
            const fs::path out = root / (oursNow ? "ours" : "cp");
            // For cp the folder must also stay absent: given an existing destination, cp -r would
            // put the Music folder inside it instead of copying to that name.
            fs::remove_all(out);
            ::sync();
            if (oursNow) {
                fs::create_directories(out);
                // The exporter is made and destroyed inside the timed call, so its setup and
                // cleanup count as part of the copy run.
                ours.push_back(seconds([&] {
                    iPodFileExporter exporter(device);
                    exporter.SetTracksToCopy(device->Tracks()->ReturnAllTracks());
                    const auto result = exporter.PerformCopy(platform::FolderItem(out), "[Artist]:[Album]:[Title]",
                                                             nullptr, FilenameCollisionBehavior::Skip);
                    // A single track short of the count fails the run, so both sides are compared
                    // on the full set of files.
                    return result->CopiedTrackCount() == shape.files && result->FailedCopyTrackCount() == 0;
                }));
            } else {
                cp.push_back(seconds([&] { return runCp(volume / "iPod_Control" / "Music", out); }));
            }
        }
    }
    // Frees the disk before the next shape is built; the large one holds about 2 GB on the volume
    // alone and as much again in each copy.
    fs::remove_all(root);

    const double bytes = static_cast<double>(shape.bytesPerFile) * shape.files;
    const double oursSeconds = median(ours), cpSeconds = median(cp);
    // The byte count cancels out of the throughput ratio, which leaves cp's time over ours: 1.9 s
    // against 2.0 s gives 0.95.
    std::printf("%s: %d files, %.0f MB; copy engine %.3f s (%.0f MB/s), cp -r %.3f s (%.0f MB/s); "
                "throughput ratio ours/cp %.2f\n",
                shape.name, shape.files, bytes / 1e6, oursSeconds, bytes / 1e6 / oursSeconds, cpSeconds,
                bytes / 1e6 / cpSeconds, cpSeconds / oursSeconds);
    // Shows this shape's line at once, even through a pipe, while the next shape is still running.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    // mkdtemp writes the chosen name over the X characters in place, so the string must be
    // writable and holds the real folder name afterwards.
    std::string pattern = (base / "velistra-copy-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    const std::string only = argc > 2 ? argv[2] : "";
    if (only.empty() || only == "large")
        measure(dir, {"large", 400, 5'000'000});
    if (only.empty() || only == "small")
        measure(dir, {"small", 20000, 4096});
    fs::remove_all(dir);
    return 0;
}
