// libgpod, a real producer of device databases, writes a database and a manifest of what it
// wrote; the reader must give exactly the manifest's values, from the plain file and from its
// compressed twin.

#include "devicedb/MusicDatabase.h"
#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "itdbdump/DatabaseDump.h"
#include "itdbwriter/ItdbWriter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::unique_ptr<MusicDatabase> read(const std::vector<std::uint8_t> &bytes, bool compressed)
{
    auto database = MusicDatabase::FromBytes(std::as_bytes(std::span(bytes)), compressed);
    EXPECT_TRUE(database.ok()) << (database.ok() ? "" : database.error().describe());
    return database.ok() ? std::move(database).value() : nullptr;
}

TEST(GpodCrossCheck, PlainAndCompressedReadAsLibgpodWroteThem)
{
    support::TempDir folder;
    const std::string command =
        std::string("ASAN_OPTIONS=detect_leaks=0 '") + GPOD_PEER_WRITER + "' '" + folder.path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string manifest = support::readFile(folder / "manifest.tsv");
    const auto plain = support::readBytes(folder / "iTunesDB");
    ASSERT_GE(std::count(manifest.begin(), manifest.end(), '\n'), 15);

    const auto fromPlain = read(plain, false);
    ASSERT_TRUE(fromPlain);
    EXPECT_FALSE(fromPlain->Damage());
    EXPECT_EQ(itdbdump::dump(*fromPlain->TracksList, *fromPlain->PlaylistsList), manifest);

    const auto fromCompressed = read(itdbwriter::compress(plain), true);
    ASSERT_TRUE(fromCompressed);
    EXPECT_FALSE(fromCompressed->Damage());
    EXPECT_EQ(itdbdump::dump(*fromCompressed->TracksList, *fromCompressed->PlaylistsList), manifest);
    EXPECT_EQ(fromCompressed->DatabaseRoot->VersionNumber(), fromPlain->DatabaseRoot->VersionNumber());
    EXPECT_EQ(fromCompressed->DatabaseRoot->Sections().size(), fromPlain->DatabaseRoot->Sections().size());

    const auto &playlists = fromPlain->PlaylistsList->Playlists();
    ASSERT_EQ(playlists.size(), 5u);
    EXPECT_TRUE(playlists[3]->IsSmartPlaylist());
    EXPECT_FALSE(playlists[1]->IsSmartPlaylist());
    EXPECT_EQ(playlists[1]->Items().size(), 5u); // the repeats are in the file, listed once
}

} // namespace
