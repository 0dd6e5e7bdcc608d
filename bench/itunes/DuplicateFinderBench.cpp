// The duplicate finder over a generated library of 2 000 tracks: 1 800 distinct songs, 100
// byte-for-byte copies and 100 copies FFmpeg re-encoded to MP3. Prints the time and how many
// planted copies were found with their original, and any group that joins distinct songs.

#include "Fixtures.h"

#include "itunes/iTunesClass.h"
#include "itunes/iTunesSpecialFolder.h"

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

constexpr int kDistinct = 1800;
constexpr int kCopies = 100;
constexpr int kReencoded = 100;
// Samples per second of the generated songs; both their lengths in frames and their times in
// milliseconds are worked out from it.
constexpr int kRate = 16000;

// One track of the library to be written. The name must be unique, since it is the only way back
// from a track the finder returns to the song it holds.
struct Entry {
    std::string name;
    std::filesystem::path file;
    std::string kind;
    int bitRate;
    int ms;
    int original; // the song it holds
};

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read or copied straight after.
void write(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Waits up to two minutes for ffmpeg. A program that can't be started, a timeout and a non-zero
// exit code all return false. The -nostdin flag keeps ffmpeg from reading the terminal, and -y
// from asking before it overwrites.
bool reencode(const std::filesystem::path &from, const std::filesystem::path &to)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", QString::fromStdString(from.string()), "-c:a",
                            "libmp3lame", "-b:a", "128k", QString::fromStdString(to.string())});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// Writes a track record for each entry, numbered from 1000, and puts them under the standard
// header. Names go in without XML escaping, so they must hold no ampersand or angle bracket. The
// sizes are read from the disk, so all the files must exist by now.
std::string libraryText(const std::vector<Entry> &entries)
{
    std::string tracks;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        const std::string id = std::to_string(1000 + i);
        std::error_code ec;
        tracks += "\t\t<key>" + id + "</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>" + id +
                  "</integer>\n\t\t\t<key>Name</key><string>" + e.name + "</string>\n\t\t\t<key>Kind</key><string>" +
                  e.kind + "</string>\n\t\t\t<key>Size</key><integer>" +
                  std::to_string(std::filesystem::file_size(e.file, ec)) +
                  "</integer>\n\t\t\t<key>Total Time</key><integer>" + std::to_string(e.ms) +
                  "</integer>\n\t\t\t<key>Bit Rate</key><integer>" + std::to_string(e.bitRate) +
                  "</integer>\n\t\t\t<key>Persistent ID</key><string>B0" + id +
                  "</string>\n\t\t\t<key>Location</key><string>" +
                  itunes::iTunesSpecialFolder::FileURLFromPath(e.file) + "</string>\n\t\t</dict>\n";
    }
    return fixtures::libraryText(fixtures::standardHeader(), tracks);
}

} // namespace

// Plants the copies, has the finder group the library and checks its groups against the known
// originals. Only a failed setup changes the exit code; a poor result is just printed.
int main()
{
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    std::vector<Entry> entries;
    // A fixed start value, so the songs have the same lengths on every run.
    std::uint64_t lcg = 12345;
    for (int s = 0; s < kDistinct; ++s) {
        lcg = lcg * 6364136223846793005ull + 1442695040888963407ull;
        // Between 48000 and 127999 frames, that is from 3 to just under 8 seconds. The shift drops
        // the low bits of the generator, which repeat after short periods.
        const std::size_t frames = static_cast<std::size_t>(3 * kRate) + (lcg >> 33) % (5 * kRate);
        const auto path = root / ("song " + std::to_string(s) + ".wav");
        // Each song gets a seed of its own, which is what makes it distinct from the others.
        write(path, fixtures::songWave(static_cast<std::uint32_t>(s + 1), frames, kRate));
        entries.push_back(
            {"song " + std::to_string(s), path, "WAV audio file", 256, static_cast<int>(frames * 1000 / kRate), s});
    }
    for (int c = 0; c < kCopies; ++c) {
        const Entry &original = entries[static_cast<std::size_t>(c)];
        const auto path = root / ("copy " + std::to_string(c) + ".wav");
        std::filesystem::copy_file(original.file, path);
        // The new entry is complete before push_back can move the vector, so the reference into
        // entries still holds while it is read.
        entries.push_back({"copy of " + original.name, path, original.kind, original.bitRate, original.ms, c});
    }
    for (int r = 0; r < kReencoded; ++r) {
        // Takes songs 100 to 199, after those copied above. No original has two copies, so a
        // perfect result is 200 groups of two.
        const Entry &original = entries[static_cast<std::size_t>(kCopies + r)];
        const auto path = root / ("reencoded " + std::to_string(r) + ".mp3");
        if (!reencode(original.file, path)) {
            std::fprintf(stderr, "ffmpeg could not re-encode %s\n", original.file.c_str());
            return 1;
        }
        entries.push_back({"mp3 of " + original.name, path, "MPEG audio file", 128, original.ms, kCopies + r});
    }
    const auto libraryPath = root / "iTunes Library.xml";
    {
        // The temporary stream closes the file at the end of the statement, before the library is
        // opened.
        std::ofstream(libraryPath, std::ios::binary) << libraryText(entries);
    }
    auto library = itunes::iTunesClass::openFile(platform::FolderItem(libraryPath), true, true, true);
    // A track lost in reading would make the search smaller and the count of found copies wrong,
    // so the run stops here.
    if (!library || library.value()->Tracks().size() != entries.size()) {
        std::fprintf(stderr, "the generated library did not read\n");
        return 1;
    }

    // CPU time beside the wall clock: on a shared machine the wall clock mostly measures the others.
    const auto start = std::chrono::steady_clock::now();
    // Counts the processor time of all threads of this process, so it can exceed the wall time
    // when the finder works in parallel.
    const std::clock_t cpuStart = std::clock();
    const auto groups = library.value()->DuplicateTracks();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    // Leads from the track name to the original's number: both "song 5" and "copy of song 5" give
    // 5.
    std::map<std::string, int> songOf;
    for (const Entry &e : entries)
        songOf[e.name] = e.original;
    int found = 0;
    int mixed = 0;
    for (const auto &group : groups) {
        std::set<int> songs;
        for (const auto &track : group.Tracks)
            songs.insert(songOf[track->Name]);
        if (songs.size() > 1)
            ++mixed;
        // One member counts as the original and the rest as found copies, so a pair adds 1 and a
        // group of three adds 2. A group that mixes songs adds nothing here.
        if (songs.size() == 1)
            found += static_cast<int>(group.Tracks.size()) - 1;
    }
    std::printf("duplicate finder: %zu tracks, %d planted (%d identical, %d re-encoded)\n", entries.size(),
                kCopies + kReencoded, kCopies, kReencoded);
    std::printf("time %.2f s (CPU %.2f s)   found %d / planted %d   groups %zu   groups joining distinct songs %d\n",
                seconds, cpuSeconds, found, kCopies + kReencoded, groups.size(), mixed);
    return 0;
}
