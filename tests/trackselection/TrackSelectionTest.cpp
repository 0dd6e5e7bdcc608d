// The advanced page's core: marks, totals, the playlists handed to a copy, and the track table
// with its sorting proxy, on databases written by the project's own database writer.

#include "devicedb/MusicDatabase.h"
#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "itdbwriter/ItdbWriter.h"
#include "trackselection/TrackCheckMap.h"
#include "trackselection/TrackSortProxy.h"
#include "trackselection/TrackTableModel.h"
#include "trackselection/TrackTotals.h"

#include "support/ModelIds.h"

#include <gtest/gtest.h>

namespace w = itdbwriter;
using namespace trackselection;

namespace {

using support::ids;
using support::names;

// The spec is written to bytes and parsed back, so the tests see tracks and playlists as the
// reader delivers them, not as the spec states them.
std::unique_ptr<MusicDatabase> database(const w::DatabaseSpec &spec)
{
    const auto bytes = w::buildDatabase(spec);
    auto db = MusicDatabase::FromBytes(std::as_bytes(std::span(bytes)), false);
    EXPECT_TRUE(db.ok());
    return std::move(db).value();
}

// The rows of the proxy as track ids, in view order.
std::vector<int> shownIds(const TrackSortProxy &proxy, const TrackTableModel &model)
{
    std::vector<int> out;
    // TrackAt counts rows of the source model, so each proxy row is mapped back first; once
    // sorted, the two numberings differ.
    for (int row = 0; row < proxy.rowCount(); ++row)
        out.push_back(model.TrackAt(proxy.mapToSource(proxy.index(row, 0)).row())->Id());
    return out;
}

std::vector<bool> shownChecks(const TrackSortProxy &proxy)
{
    std::vector<bool> out;
    // The mark is read through the proxy's data with the check role, the same way a view asks for
    // it.
    for (int row = 0; row < proxy.rowCount(); ++row)
        out.push_back(proxy.index(row, TrackTableModel::CheckColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked);
    return out;
}

TEST(DisplayTime, LargestWholeUnit)
{
    // The cases sit on both sides of each unit change. Division drops the remainder: 3599 s is 59
    // whole minutes, 172799 s is one second short of 2 days and so still "1 day". The last case is
    // the largest 64-bit value, which divided by 86400 gives 213503982334601 days.
    const struct {
        std::uint64_t seconds;
        const char *text;
    } cases[] = {{0, "0 seconds"},
                 {1, "1 second"},
                 {59, "59 seconds"},
                 {60, "1 minute"},
                 {61, "1 minute"},
                 {3599, "59 minutes"},
                 {3600, "1 hour"},
                 {7200, "2 hours"},
                 {86399, "23 hours"},
                 {172799, "1 day"},
                 {172800, "2 days"},
                 {86400ull * 100000, "100000 days"},
                 {~0ull, "213503982334601 days"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DisplayTime(c.seconds), c.text);
    }
}

TEST(Totals, EmptyDeviceAndSixtyFourBitSums)
{
    // Zero takes the plural, and no tracks still give a full text rather than an empty one.
    EXPECT_EQ(ShownTotalsText(SumTracks({})), "0 files, 0 seconds, 0 Bytes");
    EXPECT_EQ(SelectedTotalsText(0, 0), "0 files selected to copy or import containing 0 Bytes");

    // Two tracks of nearly 4 GB and nearly 50 days each: 32-bit sums would wrap.
    const auto db = database({.tracks = {{.id = 1, .fileSize = 0xFFFFFFFFu, .lengthMs = 0xFFFFFFFFu},
                                         {.id = 2, .fileSize = 0xFFFFFFFFu, .lengthMs = 0xFFFFFFFFu},
                                         {.id = 3, .fileSize = 1000, .lengthMs = 61000}}});
    const auto &all = db->TracksList->ReturnAllTracks();
    const ShownTotals sum = SumTracks(all);
    // The 2ull makes the expected value 64-bit as well; a plain 2 * 0xFFFFFFFFu would wrap in the
    // test itself.
    EXPECT_EQ(sum.bytes, 2ull * 0xFFFFFFFFu + 1000);
    EXPECT_EQ(sum.milliseconds, 2ull * 0xFFFFFFFFu + 61000);
    // 8589995590 ms are 8589995 whole seconds, or 99 days and some hours. The bytes, 8589935590,
    // are divided by powers of 1000, which gives 8.59 GB.
    EXPECT_EQ(ShownTotalsText(sum), "3 files, 99 days, 8.59 GB");
    // "files" has no singular form, unlike the time units. 61000 ms are 61 s, cut to 1 minute, and
    // 1000 bytes are already 1 KB.
    EXPECT_EQ(ShownTotalsText(SumTracks({all[2]})), "1 files, 1 minute, 1 KB");

    // The tracks' milliseconds are summed and cut once: 16.2 s of short tracks are 16 seconds,
    // not the 12 that cutting each track first gives; 59.5 + 0.5 s make a minute.
    const auto shortTracks = database({.tracks = {{.id = 1, .lengthMs = 900},
                                                  {.id = 2, .lengthMs = 1900},
                                                  {.id = 3, .lengthMs = 2900},
                                                  {.id = 4, .lengthMs = 3900},
                                                  {.id = 5, .lengthMs = 6600}}});
    EXPECT_EQ(ShownTotalsText(SumTracks(shortTracks->TracksList->ReturnAllTracks())), "5 files, 16 seconds, 0 Bytes");
    const auto minute = database({.tracks = {{.id = 1, .lengthMs = 59500}, {.id = 2, .lengthMs = 500}}});
    EXPECT_EQ(ShownTotalsText(SumTracks(minute->TracksList->ReturnAllTracks())), "2 files, 1 minute, 0 Bytes");

    // The check map has its own byte total, so it needs its own proof that it does not wrap at 32
    // bits.
    TrackCheckMap checks(all);
    checks.SetAll(true);
    EXPECT_EQ(checks.CheckedBytes(), 2ull * 0xFFFFFFFFu + 1000);
    EXPECT_EQ(SelectedTotalsText(checks.CheckedCount(), checks.CheckedBytes()),
              "3 files selected to copy or import containing 8.59 GB");
}

TEST(TrackCheckMap, KeepsDeviceOrderAndOneMarkPerTrack)
{
    // The ids are out of numeric order, so device order cannot be confused with order by id. Each
    // size is double the one before, so every set of marked tracks has its own byte total.
    const auto db = database({.tracks = {{.id = 5, .fileSize = 10},
                                         {.id = 3, .fileSize = 20},
                                         {.id = 9, .fileSize = 40},
                                         {.id = 1, .fileSize = 80}}});
    const auto &all = db->TracksList->ReturnAllTracks();
    TrackCheckMap checks(all);
    EXPECT_EQ(checks.CheckedCount(), 0u);
    // Entries checked in another order, one track twice: the handed-over order stays the device's.
    checks.SetAsChecked({all[3], all[1]});
    // A second call adds to the marks already there instead of replacing them: 1 and 3 come from
    // the first call, 9 from this one.
    checks.SetAsChecked({all[2], all[3]});
    EXPECT_EQ(ids(checks.CheckedTracks()), (std::vector<int>{3, 9, 1}));
    EXPECT_EQ(checks.CheckedCount(), 3u);
    // 20 + 40 + 80: track 1 was passed in both calls, but its 80 bytes count once.
    EXPECT_EQ(checks.CheckedBytes(), 140u);

    // Set returns whether the mark changed. The first call takes 20 bytes off the total, 140 to
    // 120; the repeat returns false and must not take them off again.
    EXPECT_TRUE(checks.Set(all[1].get(), false));
    EXPECT_FALSE(checks.Set(all[1].get(), false));
    EXPECT_EQ(checks.CheckedBytes(), 120u);
    // A track the map was not built with can't be marked, and IsChecked gives an empty optional
    // for it, which is different from false for a known, unmarked track.
    const Track stranger;
    EXPECT_FALSE(checks.Set(&stranger, true));
    EXPECT_FALSE(checks.IsChecked(&stranger).has_value());
    checks.SetAll(false);
    EXPECT_TRUE(checks.CheckedTracks().empty());
    EXPECT_EQ(checks.CheckedBytes(), 0u);
}

TEST(ReturnPlaylistsToCopy, NonPodcastPlaylistsHoldingATrack)
{
    // Track 1 is in the master alone, track 2 also in "Mix" and the nameless list, track 3 also in
    // the podcast list. The two lists without a name show the two fallbacks: "iPod" for the
    // master, "Unnamed" for the other.
    const auto db = database({.tracks = {{.id = 1}, {.id = 2}, {.id = 3, .mediaType = 4}, {.id = 4}},
                              .playlists = {{.hasName = false, .master = 1, .trackIds = {1, 2, 3, 4}},
                                            {.name = "Mix", .trackIds = {2}},
                                            {.name = "Pods", .podcast = 1, .trackIds = {3}},
                                            {.hasName = false, .trackIds = {4, 2}}}});
    const auto &all = db->TracksList->ReturnAllTracks();
    const auto &playlists = db->PlaylistsList->Playlists();
    // The expected names follow the order of the playlists on the device. The master comes along
    // as soon as one track is checked, but with nothing checked even it is left out.
    const struct {
        const char *what;
        TrackArray tracks;
        std::vector<std::string> expected;
    } cases[] = {{"only in the master", {all[0]}, {"iPod"}},
                 {"only podcast tracks", {all[2]}, {"iPod"}},
                 {"in two playlists", {all[1]}, {"iPod", "Mix", "Unnamed"}},
                 {"nothing checked", {}, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(ReturnPlaylistsToCopy(playlists, c.tracks)), c.expected);
    }
    // Without the master, podcast tracks bring no playlist at all.
    const PlaylistArray withoutMaster(playlists.begin() + 1, playlists.end());
    // Skipping one element drops the master because the spec lists it first. "Pods" does hold
    // track 3, but its podcast flag keeps it out.
    EXPECT_TRUE(ReturnPlaylistsToCopy(withoutMaster, {all[2]}).empty());
}

// The members are built in the order they are declared, and each one is built from the one above
// it, so reordering them would use an object before it exists.
struct TableFixture : ::testing::Test {
    // The values are picked so that sorting by shown text would give a wrong order: play counts 9
    // and 10, sizes 9.5 MB, 10.2 MB and 100 MB. Track 3 has no artist text, and track 2's media
    // type 6 is 2 + 4, so it belongs to two media lists.
    std::unique_ptr<MusicDatabase> db = database({.tracks = {{.id = 1,
                                                              .mediaType = 1,
                                                              .fileSize = 10'200'000,
                                                              .rating = 100,
                                                              .playCount = 9,
                                                              .texts = {{1, "beta"}, {4, "Zed"}}},
                                                             {.id = 2,
                                                              .mediaType = 6,
                                                              .fileSize = 9'500'000,
                                                              .rating = 20,
                                                              .playCount = 10,
                                                              .texts = {{1, "Alpha"}, {4, "abba"}}},
                                                             {.id = 3,
                                                              .mediaType = 4,
                                                              .fileSize = 100'000'000,
                                                              .rating = 60,
                                                              .playCount = 2,
                                                              .texts = {{1, "gamma"}}}}});
    TrackCheckMap checks{db->TracksList->ReturnAllTracks()};
    TrackTableModel model{checks};
    TrackSortProxy proxy{model};
};

TEST_F(TableFixture, CellsHeadersAndChecksFromTheMap)
{
    // The marks are set on the map before the model has rows, so the model has to read them from
    // the map when asked.
    checks.SetAsChecked(db->TracksList->ReturnAllTracks());
    model.SetTracks(db->TracksList->ReturnAllTracks());
    ASSERT_EQ(model.columnCount(), 9);
    const char *headers[] = {" ", " ", "Name", "Artist", "Album", "Genre", "Size", "Rating", "Plays"};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString().toStdString(), headers[c]);
    const auto cell = [&](int row, int column) { return model.index(row, column).data().toString().toStdString(); };
    EXPECT_EQ(cell(0, 0), "");
    // The name cell puts two spaces in front of the stored text; the artist cell does not.
    EXPECT_EQ(cell(0, 2), "  beta");
    EXPECT_EQ(cell(0, 3), "Zed");
    EXPECT_EQ(cell(2, 3), "Unknown Artist");
    EXPECT_EQ(cell(0, 4), "Unknown Album");
    EXPECT_EQ(cell(0, 5), "Unknown Genre");
    EXPECT_EQ(cell(0, 6), "10.2 MB");
    // The stored rating of 20 is shown as 1, and a size of 10200000 as 10.2 MB, in steps of 1000.
    EXPECT_EQ(cell(1, 7), "1");
    EXPECT_EQ(cell(2, 8), "2");
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);

    // Unchecking the movie-podcast under Movies shows it unchecked under Podcasts.
    int changes = 0;
    QObject::connect(&model, &TrackTableModel::ChecksChanged, [&] { ++changes; });
    // Asking for media type 2 matches by bit: of the types 1, 6 and 4 only 6 contains it, so row 0
    // is track 2.
    model.SetTracks(db->TracksList->ReturnAllTracksByMediaType(2));
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(changes, 1);
    model.SetTracks(db->TracksList->ReturnAllTracksByMediaType(4));
    // Types 6 and 4 both contain the bit 4, so track 2 is again row 0, now followed by track 3.
    EXPECT_EQ(ids(model.Tracks()), (std::vector<int>{2, 3}));
    EXPECT_EQ(model.index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model.index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Track 1 is not in the list shown, yet it still counts: three marks were set and one was
    // removed.
    EXPECT_EQ(checks.CheckedCount(), 2u);
}

TEST_F(TableFixture, SortsByValueAndMarksStayWithTracks)
{
    checks.SetAsChecked(db->TracksList->ReturnAllTracks());
    // Track 2 is the only one without a mark, so its mark can be followed as the rows move.
    checks.Set(db->TracksList->FindById(2).get(), false);
    model.SetTracks(db->TracksList->ReturnAllTracks());
    // Comparing shown text would order the plays 10, 2, 9 rather than 2, 9, 10. The artists sort
    // without regard to case as abba, Unknown Artist, Zed: track 3 takes its place by the fallback
    // text, and a byte order would put "abba" last.
    const struct {
        int column;
        std::vector<int> ascending;
    } cases[] = {{TrackTableModel::NameColumn, {2, 1, 3}},
                 {TrackTableModel::ArtistColumn, {2, 3, 1}},
                 {TrackTableModel::SizeColumn, {2, 1, 3}},
                 {TrackTableModel::RatingColumn, {2, 3, 1}},
                 {TrackTableModel::PlaysColumn, {3, 1, 2}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        // HeaderPressed returns false for a column that sorts. The first press sorts ascending,
        // the second on the same column reverses it.
        EXPECT_FALSE(proxy.HeaderPressed(c.column));
        EXPECT_EQ(shownIds(proxy, model), c.ascending);
        EXPECT_FALSE(proxy.HeaderPressed(c.column));
        EXPECT_EQ(shownIds(proxy, model), std::vector<int>(c.ascending.rbegin(), c.ascending.rend()));
        // Ids and marks are read from the same proxy rows, so whichever row holds track 2 must be
        // the one unchecked.
        const auto order = shownIds(proxy, model);
        const auto marks = shownChecks(proxy);
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(marks[i], order[i] != 2);
        // Each case starts from the unsorted state, so no order is left over from the column
        // before.
        proxy.ClearSort();
    }
    // Columns 0 and 1 never sort.
    proxy.sort(TrackTableModel::PlaysColumn);
    // The true result tells these columns from the sorting ones. Neither this press nor the sort
    // call below may disturb the order by plays, 3, 1, 2.
    EXPECT_TRUE(proxy.HeaderPressed(TrackTableModel::SpacerColumn));
    proxy.sort(TrackTableModel::CheckColumn);
    EXPECT_EQ(shownIds(proxy, model), (std::vector<int>{3, 1, 2}));
    // A new entry comes in its own order.
    proxy.ClearSort();
    model.SetTracks(db->TracksList->ReturnAllTracks());
    EXPECT_EQ(shownIds(proxy, model), (std::vector<int>{1, 2, 3}));
}

TEST_F(TableFixture, CheckHeaderFollowsTheFirstShownRow)
{
    const auto &all = db->TracksList->ReturnAllTracks();
    model.SetTracks(all);
    // The proxy is not sorted here, so entry i of both lists is row i and also all[i].
    const struct {
        const char *what;
        std::vector<bool> before;
        std::vector<bool> after;
    } cases[] = {{"all checked", {true, true, true}, {false, false, false}},
                 {"first checked, rest not", {true, false, false}, {false, false, false}},
                 {"first unchecked, rest checked", {false, true, true}, {true, true, true}},
                 {"none checked", {false, false, false}, {true, true, true}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t i = 0; i < all.size(); ++i)
            checks.Set(all[i].get(), c.before[i]);
        // The press inverts the first row's mark and gives the result to all shown rows. With
        // true, false, false the first row turns to false, so the other two stay as they are.
        EXPECT_TRUE(proxy.HeaderPressed(TrackTableModel::CheckColumn));
        EXPECT_EQ(shownChecks(proxy), c.after);
    }
    // Only the shown rows change; the first row in view order decides.
    checks.SetAll(false);
    // Track 3 has 2 plays and track 1 has 9, so the checked track comes first in the view although
    // it is last in the model.
    checks.Set(all[2].get(), true);
    model.SetTracks({all[0], all[2]});
    proxy.sort(TrackTableModel::PlaysColumn); // track 3 (checked) first
    EXPECT_TRUE(proxy.HeaderPressed(TrackTableModel::CheckColumn));
    EXPECT_EQ(checks.CheckedCount(), 0u);
    EXPECT_TRUE(proxy.HeaderPressed(TrackTableModel::CheckColumn));
    // The second press finds the first row unchecked and marks both rows. The map lists them in
    // device order, 1 before 3, not in view order, and track 2, not shown, stays unmarked.
    EXPECT_EQ(ids(checks.CheckedTracks()), (std::vector<int>{1, 3}));
    // An empty list changes nothing.
    model.SetTracks({});
    // With no rows there is no first mark to invert, but the press is still answered with true,
    // and the marks of tracks not shown survive.
    EXPECT_TRUE(proxy.HeaderPressed(TrackTableModel::CheckColumn));
    EXPECT_EQ(checks.CheckedCount(), 2u);
}

} // namespace
