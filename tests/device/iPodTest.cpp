/*
 * Opens iPods built in temporary folders and compares what comes back with what was written there.
 * DemoVolume makes a generated volume with a data folder beside it and keeps the generator's own
 * account of tracks and playlists as the expected values. The tests open volumes through
 * iPod::CreateiPod or OpenDevice, read the lists and copy files out through the device's file
 * system. Others spoil the database, put odd things in its way, point tracks outside the volume or
 * ask for a stop, then look at the result and at what is left on disk.
 */
#include "device/iPod.h"

#include "device/DeviceChoice.h"

#include "demoipod/DemoIpod.h"
#include "device/StandardFileSystem.h"
#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"
#include "itdbwriter/ItdbWriter.h"
#include "platform/Exceptions.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>

namespace fs = std::filesystem;
using platform::FolderItem;

namespace {
// The members are built in declaration order, so dir must stay first: root and data are paths
// inside it. Each object has its own folder, so damage done to one volume does not reach the next.
struct DemoVolume {
    support::TempDir dir;
    fs::path root = dir / "volumes" / "DEMO-IPOD";
    FolderItem data{dir / "data"};
    demoipod::DemoVolume written;
    DemoVolume()
    {
        fs::create_directories(data.path());
        auto made = demoipod::writeDemoIpod(root);
        EXPECT_TRUE(made.ok());
        written = made.value();
    }
};

// Gives the text a track getter is expected to return: an empty artist in the generator's account
// becomes "Unknown Artist", while a filled one is compared as it is.
std::string shown(const std::string &text, const char *whenEmpty)
{
    return text.empty() ? whenEmpty : text;
}
} // namespace

// The generator rewrites its own volumes, and refuses a real iPod it is pointed at by mistake.
TEST(DemoIpod, RewritesOnlyItsOwnVolumes)
{
    support::TempDir dir;
    ASSERT_TRUE(demoipod::writeDemoIpod(dir / "DEMO").ok());
    EXPECT_TRUE(demoipod::writeDemoIpod(dir / "DEMO").ok());

    // A volume holding only a database file the generator did not write. Comparing its text
    // afterwards shows that the refusal came before that file was touched.
    support::writeFile(dir / "REAL" / "iPod_Control" / "iTunes" / "iTunesDB", std::string("the user's own"));
    const auto refused = demoipod::writeDemoIpod(dir / "REAL");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, platform::Error::Code::Refused);
    EXPECT_EQ(support::readFile(dir / "REAL" / "iPod_Control" / "iTunes" / "iTunesDB"), "the user's own");
}

TEST(iPod, OpensTheDemoVolumeWithWhatTheGeneratorWrote)
{
    DemoVolume volume;
    auto opened = iPod::CreateiPod(FolderItem(volume.root), volume.data);
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    iPod &device = *opened.value();

    const auto &tracks = device.Tracks()->ReturnAllTracks();
    // A fatal check, since the loop below uses one index for both lists; the tracks are expected
    // in the order they were written.
    ASSERT_EQ(tracks.size(), volume.written.tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const demoipod::DemoTrack &expected = volume.written.tracks[i];
        SCOPED_TRACE(expected.title);
        EXPECT_EQ(tracks[i]->Id(), expected.id);
        EXPECT_EQ(tracks[i]->MediaType(), expected.mediaType);
        EXPECT_EQ(tracks[i]->Title(), expected.title);
        EXPECT_EQ(tracks[i]->Artist(), shown(expected.artist, "Unknown Artist"));
        EXPECT_EQ(tracks[i]->Album(), shown(expected.album, "Unknown Album"));
        // The stored location begins with a colon that FilePath leaves out: ":iPod_Control:Music"
        // would come back as "iPod_Control:Music".
        EXPECT_EQ(tracks[i]->FilePath(), expected.location.substr(1));
        EXPECT_EQ(tracks[i]->FileSize().ByteCount(), expected.fileSize);
        EXPECT_EQ(tracks[i]->Length().Milliseconds(), expected.lengthMs);
        EXPECT_EQ(tracks[i]->PlayCount(), expected.playCount);

        // Every track's file is where its location says and copies whole.
        const FolderItem target(volume.dir / "copy.wav");
        // All tracks are copied to the same copy.wav, so from the second track on the target
        // already exists and has to be replaced.
        DeviceFileSystem::CopyControl replace;
        replace.replace = DeviceFileSystem::CopyControl::Replace::Replace;
        auto copied = device.FileSystem().CopyFileFromDevice(
            device.FileSystem().iPodPathToFileSystemPath(tracks[i]->FilePath()), target, replace);
        EXPECT_TRUE(copied) << copied.error().describe();
        EXPECT_EQ(target.length(), expected.fileSize);
    }
    const auto &playlists = device.Playlists()->Playlists();
    ASSERT_EQ(playlists.size(), volume.written.playlists.size());
    for (std::size_t i = 0; i < playlists.size(); ++i) {
        EXPECT_EQ(playlists[i]->Name(), volume.written.playlists[i].name);
        EXPECT_EQ(playlists[i]->Tracks().size(), volume.written.playlists[i].trackIds.size());
    }

    EXPECT_EQ(device.DeviceInfo()->Version(), "1");
    auto *fileSystem = dynamic_cast<StandardFileSystem *>(&device.FileSystem());
    ASSERT_NE(fileSystem, nullptr);
    EXPECT_EQ(fileSystem->DriveLetter, "DEMO-IPOD");
    // Folder paths start with the volume's folder name and separate their parts with colons. The
    // comparison is exact, down to the lower-case ipod_control, though the other tests write that
    // folder as iPod_Control.
    EXPECT_EQ(fileSystem->iTunesFolderPath(), "DEMO-IPOD:ipod_control:iTunes:");
    EXPECT_EQ(device.Name(), "DEMO-IPOD");
    // The database's local copy is gone once it has been read.
    EXPECT_EQ(volume.data.child("Devices").count(), 0u);

    // Opened a second time while the first device still exists. The serial numbers must differ, so
    // they belong to an opening and cannot be used to recognise the volume.
    auto again = iPod::CreateiPod(FolderItem(volume.root), volume.data);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value()->Tracks()->Count(), tracks.size());
    EXPECT_NE(again.value()->SerialNumber(), device.SerialNumber());
}

TEST(iPod, VolumeWithoutAReadableDatabaseGivesAnErrorAndNoObject)
{
    DemoVolume volume;
    const fs::path itunes = volume.root / "iPod_Control" / "iTunes";
    // The cases share one volume and their damage adds up, from a spoilt file to no file to no
    // folder. With the folder removed first, the missing-file case would no longer test a missing
    // file alone.
    const struct {
        const char *what;
        std::function<void()> damage;
    } cases[] = {
        {"garbage database", [&] { support::writeFile(itunes / "iTunesDB", std::string(300, 'x')); }},
        {"no database file", [&] { fs::remove(itunes / "iTunesDB"); }},
        {"no iTunes folder", [&] { fs::remove_all(itunes); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        auto opened = iPod::CreateiPod(FolderItem(volume.root), volume.data);
        ASSERT_FALSE(opened.ok());
        EXPECT_FALSE(opened.error().message.empty());
        EXPECT_EQ(volume.data.child("Devices").count(), 0u);
    }
}

// Only a regular compressed file hides the plain database; anything else of that name is passed
// over, whatever it is.
TEST(iPod, OnlyARegularFileNamediTunesCDBHidesThePlainDatabase)
{
    const struct {
        const char *what;
        std::function<void(const fs::path &)> make;
    } cases[] = {
        {"link to a file outside the volume", [](const fs::path &at) { fs::create_symlink("/etc/hostname", at); }},
        {"link to the plain database", [](const fs::path &at) { fs::create_symlink("iTunesDB", at); }},
        {"dangling link", [](const fs::path &at) { fs::create_symlink("nowhere", at); }},
        {"folder", [](const fs::path &at) { fs::create_directory(at); }},
        {"FIFO", [](const fs::path &at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"empty file", [](const fs::path &at) { support::writeFile(at, std::string()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new volume for each case, because creating a link, folder or FIFO fails when the name
        // is already taken.
        DemoVolume volume;
        c.make(volume.root / "iPod_Control" / "iTunes" / "iTunesCDB");
        // Opening a FIFO for reading normally waits for a writer, and none exists here, so a
        // reader that did not look at the file type first would hang.
        auto opened = iPod::CreateiPod(FolderItem(volume.root), volume.data);
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        EXPECT_EQ(opened.value()->Tracks()->Count(), volume.written.tracks.size());
    }
}

TEST(iPod, TrackLocationLeavingTheVolumeIsAnErrorForThatTrackOnly)
{
    support::TempDir dir;
    const fs::path root = dir / "volumes" / "EVILPOD";
    // The file really exists where the first location leads: from EVILPOD, iPod_Control and two
    // steps up end in volumes, which holds secret.txt. A failed copy therefore cannot be put down
    // to a missing file.
    support::writeFile(dir / "volumes" / "secret.txt", "secret");
    support::writeFile(root / "iPod_Control" / "Music" / "F00" / "GOOD.mp3", "good");
    itdbwriter::DatabaseSpec spec;
    for (const auto &[id, location] : std::vector<std::pair<int, std::string>>{
             {1, ":iPod_Control:..:..:secret.txt"}, {2, ":iPod_Control:Music:F00:GOOD.mp3"}, {3, "::secret.txt"}}) {
        itdbwriter::TrackSpec track;
        track.id = id;
        track.texts = {{1, "track"}, {2, location}};
        spec.tracks.push_back(track);
    }
    spec.playlists.push_back({"EVILPOD", true, 1, 0, false, {1, 2, 3}});
    support::writeFile(root / "iPod_Control" / "iTunes" / "iTunesDB", itdbwriter::buildDatabase(spec));
    fs::create_directories(dir / "data");

    auto opened = iPod::CreateiPod(FolderItem(root), FolderItem(dir / "data"));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    iPod &device = *opened.value();
    // Opening keeps the tracks with bad locations; the refusal comes only when their files are
    // asked for.
    ASSERT_EQ(device.Tracks()->Count(), 3u);
    fs::create_directories(dir / "out");
    std::vector<bool> copied;
    for (const auto &track : device.Tracks()->ReturnAllTracks()) {
        copied.push_back(device.FileSystem()
                             .CopyFileFromDevice(device.FileSystem().iPodPathToFileSystemPath(track->FilePath()),
                                                 FolderItem(dir / "out" / std::to_string(track->Id())), {})
                             .ok());
    }
    // Results are in track order, so only id 2, whose path stays inside the volume, may succeed.
    EXPECT_EQ(copied, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(support::readFile(dir / "out" / "2"), "good");
    EXPECT_FALSE(fs::exists(dir / "out" / "1"));
    EXPECT_FALSE(fs::exists(dir / "out" / "3"));
}

// The opening worker's stop reaches the database's copy and read through OpenDevice: a stopped
// opening gives no device and leaves no local copy; the same choice opens once stop is clear.
TEST(OpenDevice, AStopRequestEndsAnIpodsOpeningWithStopped)
{
    DemoVolume volume;
    const DeviceChoice choice{"DEMO-IPOD", volume.root.string()};
    // Set before the call, so the outcome does not depend on timing.
    std::atomic<bool> stop{true};
    auto stopped = OpenDevice(choice, volume.data, &stop);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().code, platform::Error::Code::Stopped) << stopped.error().describe();
    // Either the folder was never made or it was made and emptied; both mean no copy remains.
    EXPECT_TRUE(!fs::exists(volume.data.path() / "Devices") || fs::is_empty(volume.data.path() / "Devices"));

    stop = false;
    auto opened = OpenDevice(choice, volume.data, &stop);
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    EXPECT_EQ(opened.value()->Tracks()->Count(), volume.written.tracks.size());
}
