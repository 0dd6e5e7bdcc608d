// Copying one 1 GiB track off a mounted volume with StandardFileSystem::CopyFileFromDevice,
// against the system's cp copying the same file in the same run. Prints the ratio of the two
// (ours / cp: 1.0 is as fast as cp, above is slower).

#include "device/StandardFileSystem.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kFileSize = 1ull << 30;

struct Fixture {
    fs::path dir;
    fs::path volume;
    fs::path source;
    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "velistra-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        volume = dir / "BENCHPOD";
        source = volume / "iPod_Control" / "Music" / "F00" / "BIG.m4v";
        fs::create_directories(source.parent_path());
        std::ofstream out(source, std::ios::binary);
        std::vector<char> block(1 << 20);
        std::mt19937 random(42);
        for (auto &b : block)
            b = static_cast<char>(random());
        for (std::uint64_t written = 0; written < kFileSize; written += block.size()) {
            block[written / block.size() % block.size()] ^= 1; // no two blocks alike
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ~Fixture() { fs::remove_all(dir); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Outside the timing: remove the copy and write back what is dirty, so every run starts from
// the same state and none pays for the previous one's write-back.
void removeTarget(benchmark::State &state, const fs::path &target)
{
    state.PauseTiming();
    fs::remove(target);
    ::sync();
    state.ResumeTiming();
}

void copyWithDevice(benchmark::State &state, const fs::path &target)
{
    Fixture &f = fixture();
    StandardFileSystem device(platform::FolderItem(f.volume), "IPod",
                              "ipod_control:iTunes:", "ipod_control:", "ipod_control:Artwork:", "Photos:");
    for (auto _ : state) {
        if (!device.CopyFileFromDevice("BENCHPOD:iPod_Control:Music:F00:BIG.m4v", platform::FolderItem(target), {}))
            state.SkipWithError("the copy failed");
        removeTarget(state, target);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void copyWithCp(benchmark::State &state, const fs::path &target)
{
    const std::string src = fixture().source.string(), dst = target.string();
    for (auto _ : state) {
        const char *argv[] = {"cp", src.c_str(), dst.c_str(), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char **>(argv), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || status != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        removeTarget(state, target);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// Two roads: a destination on the source's own file system (the kernel copies), and one on
// another file system (tmpfs), as from an iPod's FAT volume to the home folder, where both
// programs read and write through memory. Medians of several repetitions, since the machine
// may be busy with other work.
void registerPair(const std::string &road, const fs::path &folder)
{
    const auto configure = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();
    };
    configure(benchmark::RegisterBenchmark(("cp/" + road).c_str(), copyWithCp, folder / "cp.m4v"));
    configure(
        benchmark::RegisterBenchmark(("CopyFileFromDevice/" + road).c_str(), copyWithDevice, folder / "ours.m4v"));
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (!run.error_occurred && run.aggregate_name == "median")
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> roads = {"same-fs"};
    registerPair("same-fs", fixture().dir);
    if (::access("/dev/shm", W_OK) == 0) {
        roads.push_back("across-fs");
        registerPair("across-fs", "/dev/shm");
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string &road : roads) {
        const auto ours = reporter.seconds.find("CopyFileFromDevice/" + road);
        const auto cp = reporter.seconds.find("cp/" + road);
        if (ours != reporter.seconds.end() && cp != reporter.seconds.end() && cp->second > 0)
            std::printf("CopyFileFromDevice / cp median time ratio for 1 GiB, %s: %.2f\n", road.c_str(),
                        ours->second / cp->second);
    }
    benchmark::Shutdown();
    return 0;
}
