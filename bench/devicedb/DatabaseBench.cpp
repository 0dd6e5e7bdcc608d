// Parse time and peak memory of the database reader against libgpod's itdb_parse_file, on the
// same generated files in the same run. Each parse runs in a fresh child process (this program
// started again with --child), so its peak resident size is its own: getrusage's ru_maxrss of a
// process that did nothing but read and parse the file. Prints both figures and the ratios.
//
//   devicedb_bench [tracks ...]      default: 10000 100000

#include "devicefs/DeviceFileSystem.h"
#include "devicedb/IMusicDatabaseDevice.h"
#include "devicedb/MusicDatabase.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "itdbwriter/ItdbWriter.h"

#include <gpod/itdb.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 5;

// A device whose iTunes folder is a local folder and whose database is read in place.
class FileDevice : public DeviceFileSystem, public IMusicDatabaseDevice {
public:
    explicit FileDevice(const std::filesystem::path &folder) : DeviceFileSystem('/', "bench", "", "", "", "")
    {
        DriveLetter = folder.string();
    }
    void CopyFileFromDevice(const std::string &, const platform::FolderItem &) override {}
    bool FileExists(const std::string &path) override { return std::filesystem::exists(path); }
    std::uint64_t GetFileLength(const std::string &path) override { return std::filesystem::file_size(path); }
    std::string DeviceName() const override { return "bench"; }
    std::shared_ptr<IDeviceInfo> QueryDeviceInfo(iPod &) override { return nullptr; }
    DeviceFileSystem &FileSystem() override { return *this; }
    std::string SerialNumber() override { return {}; }
    std::shared_ptr<TrackList> Tracks() override { return nullptr; }
};

itdbwriter::Bytes generate(int trackCount)
{
    itdbwriter::DatabaseSpec spec;
    spec.tracks.reserve(trackCount);
    itdbwriter::PlaylistSpec master;
    master.name = "iPod";
    master.master = 1;
    itdbwriter::PlaylistSpec mix;
    mix.name = "Every third";
    for (int i = 1; i <= trackCount; ++i) {
        const std::string n = std::to_string(i);
        spec.tracks.push_back({.id = i, .mediaType = i % 10 == 0 ? 2 : 1, .fileSize = 4000000u + i,
                               .lengthMs = 200000u + i, .rating = static_cast<std::uint8_t>(i % 6 * 20),
                               .playCount = i % 9, .trackNumber = static_cast<std::uint32_t>(i % 20),
                               .year = 2000u + i % 20,
                               .texts = {{1, "Track title number " + n}, {2, ":iPod_Control:Music:F" + std::to_string(i % 50) + ":TRK" + n + ".mp3"},
                                         {3, "Album " + std::to_string(i / 12)}, {4, "Artist " + std::to_string(i / 120)},
                                         {5, "Genre " + std::to_string(i % 15)}, {12, "Composer " + std::to_string(i % 300)}}});
        master.trackIds.push_back(i);
        if (i % 3 == 0)
            mix.trackIds.push_back(i);
    }
    spec.playlists = {master, mix};
    return itdbwriter::buildDatabase(spec);
}

long maxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Child: parse once, print "<nanoseconds> <peak kB> <tracks>".
int child(const std::string &reader, const std::string &file)
{
    const auto start = std::chrono::steady_clock::now();
    std::size_t tracks = 0;
    if (reader == "velistra") {
        // The program's own road: the database file read where it lies.
        FileDevice device(std::filesystem::path(file).parent_path());
        MusicDatabase database(device, platform::FolderItem());
        if (!database.Parse() || database.Damage())
            return 1;
        tracks = database.TracksList->Count();
    } else {
        GError *error = nullptr;
        Itdb_iTunesDB *db = itdb_parse_file(file.c_str(), &error);
        if (!db)
            return 1;
        tracks = g_list_length(db->tracks);
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld %ld %zu\n", static_cast<long long>(ns), maxRssKb(), tracks);
    return 0;
}

struct Measure {
    double ms = 1e300;
    long peakKb = 0;
};

Measure run(const char *self, const std::string &reader, const std::string &file, std::size_t expectTracks)
{
    Measure m;
    for (int i = 0; i < Runs; ++i) {
        const std::string command = std::string("'") + self + "' --child " + reader + " '" + file + "'";
        FILE *out = popen(command.c_str(), "r");
        long long ns = 0;
        long kb = 0;
        std::size_t tracks = 0;
        if (!out || std::fscanf(out, "%lld %ld %zu", &ns, &kb, &tracks) != 3 || pclose(out) != 0 ||
            tracks != expectTracks) {
            std::fprintf(stderr, "%s failed on %s\n", reader.c_str(), file.c_str());
            std::exit(1);
        }
        m.ms = std::min(m.ms, ns / 1e6);
        m.peakKb = std::max(m.peakKb, kb);
    }
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--child")
        return child(argv[2], argv[3]);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000};

    const auto folder = std::filesystem::temp_directory_path() / ("velistra-dbbench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::printf("%-8s %8s | %9s %9s | %9s %9s | %7s %7s\n", "tracks", "file MB", "ours ms", "ours MB", "gpod ms",
                "gpod MB", "time", "memory");
    for (int count : sizes) {
        const auto bytes = generate(count);
        const auto file = (folder / "iTunesDB").string();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        const Measure ours = run(argv[0], "velistra", file, static_cast<std::size_t>(count));
        const Measure gpod = run(argv[0], "libgpod", file, static_cast<std::size_t>(count));
        std::printf("%-8d %8.1f | %9.1f %9.1f | %9.1f %9.1f | %6.2fx %6.2fx\n", count, bytes.size() / 1e6, ours.ms,
                    ours.peakKb / 1024.0, gpod.ms, gpod.peakKb / 1024.0, gpod.ms / ours.ms,
                    static_cast<double>(gpod.peakKb) / ours.peakKb);
    }
    std::printf("time and memory columns: libgpod / ours (above 1 means ours is faster / smaller)\n");
    std::filesystem::remove_all(folder);
    return 0;
}
