// The read-only track model: value types, fallbacks, media-type filters and the location of a
// track's file below a mounted volume.

#include "devicedb/MusicDatabase.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"
#include "itdbwriter/ItdbWriter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace w = itdbwriter;

namespace {

// Writes the given tracks into a database image in memory and parses that image back, so the tests
// below read values that have passed through both the writer and the parser.
std::unique_ptr<MusicDatabase> tracks(const std::vector<w::TrackSpec> &specs)
{
    w::DatabaseSpec spec;
    spec.tracks = specs;
    const auto bytes = w::buildDatabase(spec);
    auto database = MusicDatabase::FromBytes(std::as_bytes(std::span(bytes)), false);
    EXPECT_TRUE(database.ok());
    return std::move(database).value();
}

TEST(TrackValues, RatingStarsAndText)
{
    // Stars are the byte divided by 20 and cut to a whole number, so 99 gives 4, while the text
    // keeps the fraction: 19 / 20 is "0.95". A byte above 100 is out of range and reads as no
    // rating in all three forms, so 101 does not become 5 stars.
    const struct {
        std::uint8_t byte;
        int stars, itunes;
        const char *text;
    } cases[] = {{0, 0, 0, "0"},     {1, 0, 1, "0.05"},   {10, 0, 10, "0.5"}, {19, 0, 19, "0.95"}, {20, 1, 20, "1"},
                 {50, 2, 50, "2.5"}, {99, 4, 99, "4.95"}, {100, 5, 100, "5"}, {101, 0, 0, "0"},    {255, 0, 0, "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.byte));
        const iPodRating r(c.byte);
        EXPECT_EQ(r.StarRating(), c.stars);
        EXPECT_EQ(r.iTunesRating(), c.itunes);
        EXPECT_EQ(r.ToString(), c.text);
    }
    // Lengths are held in milliseconds and the seconds are cut, not rounded: 59999 gives 59. The
    // next case shows the full unsigned 32-bit range surviving.
    EXPECT_EQ(iPodTrackLength(59999).Seconds(), 59u);
    EXPECT_EQ(iPodTrackLength(0xFFFFFFFFu).Seconds(), 4294967u);
    EXPECT_EQ(iPodTrackSize(4294967295u).ByteCount(), 4294967295u);
    const iPodDateTime date(123456789);
    EXPECT_EQ(iPodDateTime(date.DateTime()).TimeStamp(), 123456789u);
}

TEST(TrackModel, LocationAndFallbackTexts)
{
    // Text 2 is read back as the file path and text 4 as the artist. Just one leading colon is
    // removed from a path, so "::a:b" keeps its second one, and "x:y" has none to lose.
    const auto db = tracks({{.id = 1, .texts = {{2, "::a:b"}}},
                            {.id = 2, .texts = {{2, ":"}, {4, ""}}},
                            {.id = 3, .texts = {{2, "x:y"}, {4, " "}}}});
    const auto &list = *db->TracksList;
    EXPECT_EQ(list.FindById(1)->FilePath(), ":a:b");
    EXPECT_EQ(list.FindById(2)->FilePath(), "");
    EXPECT_EQ(list.FindById(3)->FilePath(), "x:y");
    // The fallback stands in for a missing text (track 1) and for an empty one (track 2), but a
    // single space counts as a real name. Album artist has no fallback and stays empty.
    EXPECT_EQ(list.FindById(1)->Artist(), "Unknown Artist");
    EXPECT_EQ(list.FindById(2)->Artist(), "Unknown Artist");
    EXPECT_EQ(list.FindById(3)->Artist(), " ");
    EXPECT_EQ(list.FindById(1)->Album(), "Unknown Album");
    EXPECT_EQ(list.FindById(1)->Genre(), "Unknown Genre");
    EXPECT_EQ(list.FindById(1)->AlbumArtist(), "");
    // Compares addresses: both calls must return the same rating object, not a fresh one each
    // time.
    EXPECT_EQ(&list.FindById(1)->Rating(), &list.FindById(1)->Rating());
}

TEST(TrackList, MediaTypeFiltersAndFirstIdWins)
{
    const auto db = tracks({{.id = 1, .mediaType = 0},
                            {.id = 2, .mediaType = 2},
                            {.id = 3, .mediaType = 4},
                            {.id = 4, .mediaType = 6},
                            {.id = 5, .mediaType = 8},
                            {.id = 6, .mediaType = 12},
                            {.id = 7, .mediaType = 64},
                            {.id = 8, .mediaType = 3},
                            {.id = 8, .mediaType = 10}});
    const auto ids = [](const TrackArray &a) {
        std::vector<int> out;
        for (const auto &t : a)
            out.push_back(t->Id());
        return out;
    };
    const auto &list = *db->TracksList;
    // Music is not a plain test of the lowest bit: types 0 and 10 lack it and still qualify, along
    // with 3.
    EXPECT_EQ(ids(list.ReturnAllTracksForMusic()), (std::vector<int>{1, 8, 8}));
    // A track matches when its type holds every bit asked for. Asking for 4 finds 4, 6 and 12;
    // asking for 6 finds just type 6, as 12 lacks bit 2; asking for 0 requires nothing and returns
    // all nine.
    EXPECT_EQ(ids(list.ReturnAllTracksByMediaType(4)), (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(ids(list.ReturnAllTracksByMediaType(6)), (std::vector<int>{4}));
    EXPECT_EQ(list.ReturnAllTracksByMediaType(0).size(), 9u);
    // Both tracks with ID 8 stay in the list, but lookup by ID gives the first, whose type is 3.
    // An unknown ID gives an empty result.
    EXPECT_EQ(list.FindById(8)->MediaType(), 3);
    EXPECT_FALSE(list.FindById(99));
}

TEST(TrackModel, FolderItemResolvesColonPathsBelowTheVolumeOnly)
{
    support::TempDir volume;
    std::filesystem::create_directories(volume / "iPod_Control/Music/F00");
    support::writeFile(volume / "iPod_Control/Music/F00/ABCD.mp3", std::string("x"));
    // A link leading out of the volume, so that track 3 below is refused for where it ends up and
    // not for a missing folder.
    std::filesystem::create_symlink("/etc", volume / "iPod_Control/out");
    // Track 1 differs from the disk in letter case and must still be found. The others must fail:
    // 2 climbs out with "..", 3 leaves through the link, 4 has backslashes inside a component and
    // 5 has an empty component.
    const auto db = tracks({{.id = 1, .texts = {{2, ":IPOD_CONTROL:music:F00:ABCD.mp3"}}},
                            {.id = 2, .texts = {{2, ":iPod_Control:..:..:etc"}}},
                            {.id = 3, .texts = {{2, ":iPod_Control:out:passwd"}}},
                            {.id = 4, .texts = {{2, ":iPod_Control\\\\Music"}}},
                            {.id = 5, .texts = {{2, ":iPod_Control::Music"}}}});
    const platform::FolderItem root(volume.path());
    auto found = db->TracksList->FindById(1)->FolderItem(root);
    ASSERT_TRUE(found.ok()) << found.error().describe();
    // The result carries the spelling found on disk, not the one stored in the track.
    EXPECT_EQ(found.value().path(), volume / "iPod_Control/Music/F00/ABCD.mp3");
    for (int id : {2, 3, 4, 5}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(db->TracksList->FindById(id)->FolderItem(root).ok());
    }
}

} // namespace
