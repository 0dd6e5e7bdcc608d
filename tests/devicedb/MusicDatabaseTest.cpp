// Loading a device's database: which file is read, the local copy and its removal, typed
// failures, partial reads and their report, and the playlist rules.

#include "devicedb/MusicDatabase.h"
#include "DeviceDouble.h"
#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"
#include "itdbwriter/ItdbWriter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>

namespace w = itdbwriter;
using platform::Error;

namespace {

// Writes synthetic databases into a folder that stands in for the device, opens them with Parse
// and checks the tracks, playlists, errors and usage reports that result. Most tests start from
// one small library, then cut, overwrite or extend its bytes to provoke a particular outcome. The
// fixture shares one device and one usage log within a test, and further MusicDatabase objects are
// made where a second read should start afresh. An unreadable file makes Parse fail, while a
// partly readable one succeeds with Damage set.
w::DatabaseSpec smallLibrary()
{
    w::DatabaseSpec spec;
    spec.tracks = {
        {.id = 7,
         .mediaType = 1,
         .fileSize = 4000,
         .lengthMs = 180000,
         .rating = 80,
         .playCount = 3,
         .texts = {{1, "Song"}, {2, ":iPod_Control:Music:F00:A.mp3"}, {4, "Artist"}}},
        {.id = 3, .mediaType = 2, .texts = {{1, "Movie"}}},
        {.id = 9, .mediaType = 4, .texts = {{1, "Episode"}}},
    };
    // Mix holds a repeated id, 7, and an id that belongs to no track, 99, to exercise how playlist
    // entries are resolved.
    spec.playlists = {{.name = "Device", .master = 1, .trackIds = {7, 3, 9}},
                      {.name = "Mix", .trackIds = {7, 3, 7, 99}}};
    return spec;
}

// Member order matters: the device needs the volume's path and the database needs both the device
// and the application data folder, so they are built in that order and destroyed in reverse. The
// usage log is installed before the database exists and outlives it.
class MusicDatabaseTest : public ::testing::Test {
protected:
    std::filesystem::path iTunesFolder() const { return device.fileSystem.DriveLetter + "/iPod_Control/iTunes"; }
    // Replaces a file of the same name, so a test can call it again to change what the next Parse
    // finds.
    void put(const std::string &name, const w::Bytes &bytes)
    {
        std::filesystem::create_directories(iTunesFolder());
        support::writeFile(iTunesFolder() / name, bytes);
    }
    std::filesystem::path devicesFolder() const { return appData.path() / "Devices"; }

    support::TempDir volume;
    support::TempDir appData;
    support::DeviceDouble device{volume.path()};
    support::RecordedUsage usage;
    MusicDatabase database{device, platform::FolderItem(appData.path())};
};

// Follows stored values to what callers see: rating 80 becomes 4 stars, 180000 ms becomes 180
// seconds, the path loses its leading colon and the absent album gets a fallback name. Items keeps
// all four stored entries of Mix, while Tracks holds only the two that resolve to distinct tracks.
TEST_F(MusicDatabaseTest, ReadsTracksAndResolvesPlaylistsWithRepeatsOnce)
{
    put("iTunesDB", w::buildDatabase(smallLibrary()));
    ASSERT_TRUE(database.Parse().ok());
    EXPECT_FALSE(database.Damage());
    EXPECT_TRUE(usage.log->events.empty());
    ASSERT_EQ(database.TracksList->Count(), 3u);
    const auto song = database.TracksList->FindById(7);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->Title(), "Song");
    EXPECT_EQ(song->FilePath(), "iPod_Control:Music:F00:A.mp3");
    EXPECT_EQ(song->Rating().StarRating(), 4);
    EXPECT_EQ(song->Length().Seconds(), 180u);
    EXPECT_EQ(song->Album(), "Unknown Album");

    const auto &playlists = database.PlaylistsList->Playlists();
    ASSERT_EQ(playlists.size(), 2u);
    EXPECT_TRUE(playlists[0]->IsMaster());
    const auto &mix = playlists[1]->Tracks();
    ASSERT_EQ(mix.size(), 2u); // 7, 3; the repeated 7 once, the unknown 99 passed over
    EXPECT_EQ(mix[0], song);
    EXPECT_EQ(mix[1]->Id(), 3);
    EXPECT_EQ(playlists[1]->Items().size(), 4u);
    EXPECT_EQ(database.DatabaseRoot->VersionNumber(), 0x19);
}

TEST_F(MusicDatabaseTest, PrefersTheCompressedFileWhenBothExist)
{
    auto compressedSpec = smallLibrary();
    // One track here against three in the plain file, so the count shows which file was read.
    compressedSpec.tracks.resize(1);
    put("iTunesDB", w::buildDatabase(smallLibrary()));
    put("iTunesCDB", w::compress(w::buildDatabase(compressedSpec)));
    ASSERT_TRUE(database.Parse().ok());
    EXPECT_NE(dynamic_cast<iTunesCDBRoot *>(database.DatabaseRoot.get()), nullptr);
    EXPECT_EQ(database.TracksList->Count(), 1u);
}

TEST_F(MusicDatabaseTest, LocalCopyIsNamedSafelyAndRemovedOnEveryPathOut)
{
    // A serial number becomes a file name, so separators must not survive. In the expected name
    // each dot turns into _2E, the slash into _2F and the space into _20, which keeps the copy
    // inside the Devices folder.
    device.serial = "../x y";
    const std::string name = BaseDatabase::LocalCopyName(device.serial);
    EXPECT_EQ(name, "_2E_2E_2Fx_20y");
    EXPECT_EQ(BaseDatabase::LocalCopyName(""), "unknown-device");

    // A copy left by an earlier run is replaced, and nothing stays behind after a good read.
    std::filesystem::create_directories(devicesFolder());
    support::writeFile(devicesFolder() / name, std::string("stale"));
    put("iTunesDB", w::buildDatabase(smallLibrary()));
    ASSERT_TRUE(database.Parse().ok());
    // The folder itself stays. is_empty would throw if it were gone.
    EXPECT_TRUE(std::filesystem::is_directory(devicesFolder()));
    EXPECT_TRUE(std::filesystem::is_empty(devicesFolder()));

    // A damaged database, and a copy that fails, leave nothing either.
    auto bytes = w::buildDatabase(smallLibrary());
    // Cutting the last 10 bytes damages only the end, so Parse still succeeds and the removal is
    // tested on a partial read.
    bytes.resize(bytes.size() - 10);
    put("iTunesDB", bytes);
    MusicDatabase damaged{device, platform::FolderItem(appData.path())};
    ASSERT_TRUE(damaged.Parse().ok());
    EXPECT_TRUE(std::filesystem::is_empty(devicesFolder()));

    // The double returns its error before writing a file, and Parse must pass on that Io code.
    device.fileSystem.failCopy = true;
    MusicDatabase failed{device, platform::FolderItem(appData.path())};
    const auto result = failed.Parse();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, Error::Code::Io);
    EXPECT_TRUE(std::filesystem::is_empty(devicesFolder()));
}

TEST_F(MusicDatabaseTest, TooLargeAFileIsRefusedBeforeAnythingIsCopied)
{
    put("iTunesDB", w::buildDatabase(smallLibrary()));
    // One byte over the limit is the smallest size that must be refused. The copy count of 0 below
    // shows that the length is checked first.
    std::filesystem::resize_file(iTunesFolder() / "iTunesDB", MaximumDatabaseFileSize + 1); // sparse
    const auto result = database.Parse();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, Error::Code::Refused);
    EXPECT_EQ(device.fileSystem.copies, 0);
    EXPECT_FALSE(std::filesystem::exists(devicesFolder() / device.serial));
}

TEST_F(MusicDatabaseTest, AStopRequestEndsTheOpeningAndLeavesNoCopy)
{
    put("iTunesDB", w::buildDatabase(smallLibrary()));
    // Starts false so that Parse gets as far as copying. The double sets it and still finishes the
    // copy, which leaves a real file to be removed.
    std::atomic<bool> stop{false};
    // Asked while the file is being copied: the tree is not read.
    device.fileSystem.duringCopy = [&] { stop = true; };
    const auto result = database.Parse(&stop);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, Error::Code::Stopped);
    EXPECT_EQ(device.fileSystem.copies, 1);
    EXPECT_FALSE(database.Damage());
    EXPECT_TRUE(usage.log->events.empty());
    EXPECT_TRUE(std::filesystem::is_empty(devicesFolder()));
}

TEST_F(MusicDatabaseTest, ReadsInPlaceWithoutDeletingWhenNotAskedToCopy)
{
    // Undoes the setting made in the double's constructor. The file read is now the device's own,
    // so the removal meant for local copies must not touch it.
    device.fileSystem.ParseDBFilesLocally(false);
    put("iTunesDB", w::buildDatabase(smallLibrary()));
    ASSERT_TRUE(database.Parse().ok());
    EXPECT_EQ(device.fileSystem.copies, 0);
    EXPECT_TRUE(std::filesystem::exists(iTunesFolder() / "iTunesDB"));
    EXPECT_FALSE(std::filesystem::exists(devicesFolder()));
}

// Three ways to have no database at all: no file, a file of zero length, and 64 bytes that don't
// begin a database. Each fails outright, and the log stays empty because reports are for reads
// that got partway.
TEST_F(MusicDatabaseTest, MissingAndEmptyDatabasesAreTypedErrorsWithoutReport)
{
    auto missing = database.Parse();
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, Error::Code::NotFound);

    put("iTunesDB", w::Bytes{});
    MusicDatabase empty{device, platform::FolderItem(appData.path())};
    auto result = empty.Parse();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, Error::Code::Damaged);
    EXPECT_NE(result.error().message.find("empty"), std::string::npos);

    put("iTunesDB", w::Bytes(64, 'x'));
    MusicDatabase notADatabase{device, platform::FolderItem(appData.path())};
    result = notADatabase.Parse();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, Error::Code::Damaged);
    EXPECT_TRUE(usage.log->events.empty());
}

TEST_F(MusicDatabaseTest, DamageAfterTheListsIsReportedOnceAndTheListsStay)
{
    auto bytes = w::buildDatabase(smallLibrary());
    // A section that claims more bytes than the file holds, after the three good ones.
    w::appendBytes(bytes, w::section(9, w::Bytes(8, 0)));
    // The appended section is a 96-byte header and an 8-byte body, so it starts at size - 104. Its
    // length field lies 8 bytes in, at size - 96, and now claims 100000 bytes.
    w::putU32(bytes, bytes.size() - 8 - 96 + 8, 100000);
    put("iTunesDB", bytes);
    ASSERT_TRUE(database.Parse().ok());
    ASSERT_TRUE(database.Damage());
    EXPECT_EQ(database.Damage()->tracksRead, 3u);
    EXPECT_EQ(database.Damage()->playlistsRead, 2u);
    ASSERT_EQ(usage.log->events.size(), 1u);
    EXPECT_EQ(usage.log->events[0].first, "BaseDatabase.ReadDatabaseError");
    EXPECT_NE(usage.log->events[0].second.find("mhsd"), std::string::npos);
    EXPECT_EQ(database.PlaylistsList->Playlists().size(), 2u);
}

TEST_F(MusicDatabaseTest, DamagedTrackListKeepsTheTracksBeforeTheDamage)
{
    auto spec = smallLibrary();
    std::vector<w::Bytes> tracks;
    for (const auto &t : spec.tracks)
        tracks.push_back(w::trackChunk(t));
    // The third track is intact but lies behind the damage, so it isn't read either and the count
    // is 1, not 2.
    tracks[1][0] = 'X'; // the second track's tag
    put("iTunesDB", w::root({w::section(1, w::trackList(tracks))}));
    ASSERT_TRUE(database.Parse().ok());
    ASSERT_TRUE(database.Damage());
    EXPECT_EQ(database.Damage()->tracksRead, 1u);
    EXPECT_EQ(database.TracksList->Count(), 1u); // no placeholder for the damaged one
    EXPECT_TRUE(database.PlaylistsList->Playlists().empty());
    EXPECT_EQ(usage.log->events.size(), 1u);
}

TEST_F(MusicDatabaseTest, PlaylistSectionTypeTwoWinsOverTypeThreeWhereverItLies)
{
    const auto tracks = w::section(1, w::trackList({w::trackChunk({.id = 1})}));
    const auto v2 = w::section(3, w::playlistList({w::playlistChunk({.name = "second form", .trackIds = {1}})}));
    const auto v1 = w::section(2, w::playlistList({w::playlistChunk({.name = "first form", .trackIds = {1}})}));

    // The type 3 section comes first in the file, so a reader that took the first playlist section
    // it met would give "second form".
    put("iTunesDB", w::root({tracks, v2, v1}));
    ASSERT_TRUE(database.Parse().ok());
    EXPECT_EQ(database.PlaylistsList->Playlists().at(0)->Name(), "first form");

    // Without a type 2 section, type 3 is used instead of leaving the playlists empty.
    put("iTunesDB", w::root({tracks, v2}));
    MusicDatabase onlyV2{device, platform::FolderItem(appData.path())};
    ASSERT_TRUE(onlyV2.Parse().ok());
    EXPECT_EQ(onlyV2.PlaylistsList->Playlists().at(0)->Name(), "second form");
    EXPECT_EQ(onlyV2.PlaylistsList->Playlists().at(0)->TrackCount(), 1);
}

} // namespace
