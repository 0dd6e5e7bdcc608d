/*
 * Turns a fixed table of rows into a description of a music volume, then writes that volume to
 * disk as tone files and one database. The iPod and iPhone entry points differ in their folder
 * check, names and database form, but share the same steps: check the folder, leave a marker file,
 * write the audio, write the database. The description is computed without generating sound, so
 * the sizes it states have to agree with what the tone generator produces. Track ids, file
 * locations and playlists derive from row positions, which makes the order of the table
 * significant.
 */
#include "demoipod/DemoIpod.h"

#include "itdbwriter/ItdbWriter.h"
#include "platform/FolderItem.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace fs = std::filesystem;

namespace demoipod {

namespace {

// One table line. frequency is the tone's pitch in hertz and goes only into the audio, not into
// DemoTrack. The text pointers become std::string, so an absent text has to be "" and not null.
struct Row {
    std::int32_t mediaType;
    const char *title, *artist, *album, *genre;
    double frequency;
    std::uint32_t lengthMs;
    std::uint8_t rating;
    std::int32_t playCount;
    std::uint32_t year, trackNumber;
};

// These values reach the database unchanged, through DemoTrack and TrackSpec.
constexpr std::int32_t kMusic = 1, kMovie = 2, kPodcast = 4, kAudiobook = 8, kTvShow = 64;

// The demo library. Some names are chosen to need care when they become file names: a "/",
// "..", a colon, letters outside Latin, an empty artist.
const Row kRows[] = {
    {kMusic, "Morning Light", "The Lanterns", "Harbour Songs", "Pop", 440.0, 1500, 80, 12, 2013, 1},
    {kMusic, "Paper Boats", "The Lanterns", "Harbour Songs", "Pop", 494.0, 1200, 60, 7, 2013, 2},
    {kMusic, "Northbound", "The Lanterns", "Harbour Songs", "Pop", 523.3, 1800, 100, 31, 2013, 3},
    {kMusic, "Thunder Tone", "AC/DC Tribute Band", "Live/Loud", "Rock", 330.0, 1000, 40, 3, 2009, 1},
    {kMusic, "..", "Dot Dot", "Dots", "Electronic", 587.3, 900, 0, 0, 2020, 1},
    {kMusic, "Side A: Overture", "Colon Quartet", "Parts: One", "Classical", 392.0, 2000, 100, 5, 1998, 1},
    {kMusic, "a/b/c", "..", "../..", "Electronic", 659.3, 800, 20, 1, 2021, 2},
    {kMusic, "Белые ночи", "Светлана Орлова", "Зима", "Folk", 349.2, 1400, 80, 9, 2011, 4},
    {kMusic, "さくら", "山田 花子", "春の歌", "J-Pop", 698.5, 1300, 60, 14, 2016, 1},
    {kMusic, "Ελπίδα", "Νίκος Παππάς", "Θάλασσα", "Folk", 415.3, 1100, 40, 2, 2008, 7},
    {kMusic, "Café Étoile", "Ólafur Ensemble", "Ísland", "Ambient", 261.6, 2500, 100, 22, 2019, 3},
    {kMusic, "Untitled", "", "", "", 293.7, 700, 0, 0, 0, 0},
    {kMovie, "The Long Voyage", "Northwind Pictures", "", "Drama", 220.0, 3000, 80, 2, 2015, 0},
    {kMovie, "Short Film: Rain", "Northwind Pictures", "", "Short", 246.9, 2200, 60, 1, 2017, 0},
    {kTvShow, "Pilot", "Harbour Town", "Harbour Town, Season 1", "Comedy", 370.0, 1600, 60, 4, 2018, 1},
    {kTvShow, "The Storm", "Harbour Town", "Harbour Town, Season 1", "Comedy", 370.0, 1700, 80, 3, 2018, 2},
    {kPodcast, "Episode 1: Beginnings", "Tone Talk", "Tone Talk", "Podcast", 311.1, 1900, 0, 1, 2022, 1},
    {kPodcast, "Episode 2: Sine Waves", "Tone Talk", "Tone Talk", "Podcast", 311.1, 2100, 0, 0, 2022, 2},
    {kAudiobook, "Chapter 1", "A. Reader", "The Quiet Book", "Audiobook", 196.0, 2400, 100, 1, 2010, 1},
    {kAudiobook, "Chapter 2", "A. Reader", "The Quiet Book", "Audiobook", 196.0, 2600, 0, 0, 2010, 2},
};

// Used both for the stated file sizes and for the tones themselves; the two uses have to stay the
// same or the database would state wrong sizes.
constexpr std::uint32_t kSampleRate = 22050;
// Files are dealt out by row index modulo this number, so the twenty rows give five files in each
// folder.
constexpr int kMusicFolders = 4; // F00 … F03, as devices spread their files

// The size of the file wavTone makes for the same arguments: a 44-byte header and two bytes per
// sample, with the sample count rounded down in the same way. 1500 ms at 22050 Hz is 33075
// samples, so 66194 bytes. The product is taken in 64 bits because rate times milliseconds can
// pass 32 bits.
std::uint32_t wavSize(std::uint32_t milliseconds, std::uint32_t sampleRate)
{
    return 44 + 2 * static_cast<std::uint32_t>(static_cast<std::uint64_t>(sampleRate) * milliseconds / 1000);
}

// Appends the low bytes of value, lowest first: 22050 (0x5622) in 4 bytes becomes 22 56 00 00.
// bytes must not exceed 4, since shifting a 32-bit value by 32 or more is undefined.
void putLE(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Copies exactly four characters and no terminator, so shorter tags need padding, as in "fmt "
// with its space.
void putTag(std::vector<std::uint8_t> &out, const char *tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

platform::Error refused(const std::string &what, const fs::path &folder)
{
    return platform::makeError(platform::Error::Code::Refused, what, folder.string());
}

// Left in every volume the generator writes, so that it rewrites only its own volumes and never
// a real iPod it is pointed at by mistake.
constexpr const char *kDemoMarker = ".velistra-demo";

// The folder may be new, empty, or an earlier demo volume; nothing else.
platform::Result<void> checkFolder(const fs::path &folder)
{
    std::error_code ec;
    // The link itself is examined, not its target, so a symbolic link to a folder is refused as
    // "not a folder".
    const auto status = fs::symlink_status(folder, ec);
    if (!fs::exists(status))
        return {};
    if (!fs::is_directory(status))
        return refused("not a folder", folder);
    bool empty = true;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        empty = false;
        // The marker counts only beside an iPod_Control folder, which is matched in any letter
        // case. The loop returns as soon as it meets that name; otherwise it runs through all
        // entries, and empty tells the two remaining cases apart.
        if (text::equalsIgnoreCase(entry.path().filename().string(), "iPod_Control")) {
            if (fs::is_regular_file(fs::symlink_status(folder / kDemoMarker, ec)))
                return {};
            return refused("holds an iPod this tool did not write; not touching it", folder);
        }
    }
    // When the folder cannot be opened the iterator starts at its end, so the loop does not run
    // and empty stays true. Without this check before the last return, an unreadable folder would
    // pass as an empty one.
    if (ec)
        return platform::makeError(platform::Error::Code::Io, "cannot list: " + ec.message(), folder.string());
    if (!empty)
        return refused("holds other files and no iPod_Control; not writing a demo volume there", folder);
    return {};
}

// Every file of a volume goes through here, the marker included, and gets mode 0644.
platform::Result<void> writeFile(const fs::path &path, const std::vector<std::uint8_t> &bytes)
{
    using fs::perms;
    return platform::FolderItem(path).writeAtomically(bytes, perms::owner_read | perms::owner_write |
                                                                 perms::group_read | perms::others_read);
}

} // namespace

std::vector<std::uint8_t> wavTone(double frequency, std::uint32_t milliseconds, std::uint32_t sampleRate)
{
    // Must round as wavSize does, or the sizes in the database would not match the files.
    const std::uint32_t samples =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(sampleRate) * milliseconds / 1000);
    std::vector<std::uint8_t> out;
    out.reserve(44 + 2 * samples);
    putTag(out, "RIFF");
    // The RIFF size leaves out the tag and the size field themselves: 44 - 8 = 36 header bytes,
    // plus the samples.
    putLE(out, 36 + 2 * samples, 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLE(out, 16, 4);
    putLE(out, 1, 2); // PCM
    putLE(out, 1, 2); // mono
    putLE(out, sampleRate, 4);
    putLE(out, sampleRate * 2, 4); // bytes per second
    putLE(out, 2, 2);              // block align
    putLE(out, 16, 2);             // bits per sample
    putTag(out, "data");
    putLE(out, 2 * samples, 4);
    // At 22050 Hz the fade is 220 samples. Capping it at half the samples keeps the two ramps from
    // overlapping in a very short tone. With 0 or 1 samples the fade is 0 and neither branch below
    // divides by it.
    const std::uint32_t fade = std::min<std::uint32_t>(samples / 2, sampleRate / 100); // 10 ms, no clicks
    for (std::uint32_t i = 0; i < samples; ++i) {
        double gain = 0.4;
        // The ramps reach zero at both ends: i = 0 gives gain 0, and so does the last sample,
        // where samples - i - 1 is 0.
        if (i < fade)
            gain *= static_cast<double>(i) / fade;
        else if (samples - i <= fade)
            gain *= static_cast<double>(samples - i - 1) / fade;
        const double value = gain * std::sin(2 * std::numbers::pi * frequency * i / sampleRate);
        // The peak is 0.4 * 32767, about 13107, so the value fits 16 bits. Going through the
        // unsigned type keeps the two's complement bits: -1 is written as FF FF.
        putLE(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767))), 2);
    }
    return out;
}

namespace {

// The demo library with its files below controlFolder ("iPod_Control", or "iTunes_Control" on a
// handheld), the master playlist named masterName.
DemoVolume contents(const char *controlFolder, const char *masterName)
{
    DemoVolume volume;
    // Collects the id of each track in the loop below, so it may be copied into the volume only
    // after the loop.
    DemoPlaylist master{masterName, true, false, {}};
    // Ids run 100, 102, 104 and so on up to 138, so an id is never equal to its row index.
    std::int32_t id = 100;
    for (const Row &row : kRows) {
        char location[64];
        // The size before push_back is the index of the current row: the sixth row has index 5 and
        // becomes ":iPod_Control:Music:F01:V006.wav". Titles play no part in the path, so a title
        // such as ".." or "a/b/c" cannot lead outside the tree.
        std::snprintf(location, sizeof location, ":%s:Music:F%02d:V%03d.wav", controlFolder,
                      static_cast<int>(volume.tracks.size() % kMusicFolders),
                      static_cast<int>(volume.tracks.size() + 1));
        volume.tracks.push_back({id, row.mediaType, row.title, row.artist, row.album, row.genre, location,
                                 wavSize(row.lengthMs, kSampleRate), row.lengthMs, row.rating, row.playCount, row.year,
                                 row.trackNumber});
        master.trackIds.push_back(id);
        id += 2;
    }
    // Translates row indexes to ids, keeping their order: {0, 1, 3, 5, 10, 2} becomes 100, 102,
    // 106, 110, 120, 104. The indexes are not checked, and a row inserted in the middle of the
    // table changes what the playlists below hold.
    const auto ids = [&](std::initializer_list<int> rows) {
        std::vector<std::int32_t> out;
        for (int row : rows)
            out.push_back(volume.tracks[static_cast<std::size_t>(row)].id);
        return out;
    };
    volume.playlists = {master,
                        {"Road Trip", false, false, ids({0, 1, 3, 5, 10, 2})},
                        {"Quiet Evening", false, false, ids({2, 7, 8, 9, 18, 19})},
                        {"Odd Names: ../ & Ünïcode", false, false, ids({3, 4, 5, 6, 7, 8, 9, 11})}};
    return volume;
}

// Writes the library's files and its database below root; compressed writes "iTunesCDB".
platform::Result<DemoVolume> writeLibrary(const fs::path &root, const char *controlFolder, const char *masterName,
                                          bool compressed)
{
    DemoVolume volume = contents(controlFolder, masterName);
    const fs::path folder = root;
    std::error_code ec;
    for (int f = 0; f < kMusicFolders; ++f) {
        char name[8];
        std::snprintf(name, sizeof name, "F%02d", f);
        fs::create_directories(folder / controlFolder / "Music" / name, ec);
    }
    fs::create_directories(folder / controlFolder / "iTunes", ec);
    if (ec)
        return platform::makeError(platform::Error::Code::Io, "cannot make folders: " + ec.message(), folder.string());

    itdbwriter::DatabaseSpec spec;
    for (std::size_t i = 0; i < volume.tracks.size(); ++i) {
        // kRows[i] belongs to tracks[i] because contents adds exactly one track for each row, in
        // order.
        const DemoTrack &t = volume.tracks[i];
        fs::path file = folder;
        // Dropping the leading colon avoids an empty first part.
        // ":iPod_Control:Music:F00:V001.wav" then becomes iPod_Control/Music/F00/V001.wav below
        // the folder.
        for (const std::string &part : text::split(t.location.substr(1), ":"))
            file /= part;
        if (auto written = writeFile(file, wavTone(kRows[i].frequency, t.lengthMs, kSampleRate)); !written)
            return written.error();

        itdbwriter::TrackSpec track;
        track.id = t.id;
        track.mediaType = t.mediaType;
        track.fileSize = t.fileSize;
        track.lengthMs = t.lengthMs;
        track.rating = t.rating;
        track.playCount = t.playCount;
        track.trackNumber = t.trackNumber;
        track.year = t.year;
        // The number beside each text is the type of its data object in the database. An empty
        // text still gets an object, with length 0.
        track.texts = {{1, t.title}, {2, t.location}, {3, t.album}, {4, t.artist}, {5, t.genre}};
        spec.tracks.push_back(track);
    }
    for (const DemoPlaylist &p : volume.playlists) {
        itdbwriter::PlaylistSpec playlist;
        playlist.name = p.name;
        playlist.master = p.master ? 1 : 0;
        playlist.podcast = p.podcast ? 1 : 0;
        playlist.trackIds = p.trackIds;
        spec.playlists.push_back(playlist);
    }
    // The database last, as a device writes it after its files.
    const auto database = itdbwriter::buildDatabase(spec);
    if (auto written = compressed
                           ? writeFile(folder / controlFolder / "iTunes" / "iTunesCDB", itdbwriter::compress(database))
                           : writeFile(folder / controlFolder / "iTunes" / "iTunesDB", database);
        !written)
        return written.error();
    return volume;
}

} // namespace

// Touches no disk, so a caller can compare a written volume with this description.
DemoVolume demoContents()
{
    return contents("iPod_Control", "Demo iPod");
}

platform::Result<DemoVolume> writeDemoIpod(const fs::path &folder)
{
    if (auto ok = checkFolder(folder); !ok)
        return ok.error();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The marker goes in before iPod_Control is made. In the reverse order, a run cut short
    // between the two would leave a tree that checkFolder refuses from then on.
    if (auto marked = writeFile(folder / kDemoMarker, {}); !marked)
        return marked.error();
    return writeLibrary(folder, "iPod_Control", "Demo iPod", false);
}

DemoVolume demoIphoneContents()
{
    return contents("iTunes_Control", "Demo iPhone");
}

platform::Result<DemoVolume> writeDemoIphone(const fs::path &folder)
{
    std::error_code ec;
    // Stricter than checkFolder in one way and looser in another: anything in the folder calls for
    // the marker, whatever its name, but the marker alone is enough, with no control folder beside
    // it.
    if (fs::exists(fs::symlink_status(folder, ec)) && !fs::is_empty(folder, ec) &&
        !fs::is_regular_file(fs::symlink_status(folder / kDemoMarker, ec)))
        return refused("holds files this tool did not write; not writing a demo iPhone there", folder);
    // Makes the device folder and afc in one call. The marker and values.ini stay in the device
    // folder, while the library goes one level down.
    fs::create_directories(folder / "afc", ec);
    if (auto marked = writeFile(folder / kDemoMarker, {}); !marked)
        return marked.error();
    const std::string values = "DeviceName = Demo iPhone\nProductVersion = 4.3\nSerialNumber = DEMOIPHONE01\n"
                               "FirmwareVersion = iBoot-1537.9.55\n";
    if (auto written = writeFile(folder / "values.ini", std::vector<std::uint8_t>(values.begin(), values.end()));
        !written)
        return written.error();
    return writeLibrary(folder / "afc", "iTunes_Control", "Demo iPhone", true);
}

} // namespace demoipod
