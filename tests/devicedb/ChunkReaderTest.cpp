// The chunk reader on damaged and unusual input: every failure is an error or a reported partial
// read, never a crash, a hang or an entry the file does not hold.

#include "DeviceDouble.h"
#include "devicedb/Inflate.h"
#include "devicedb/ListContainerHeader.h"
#include "devicedb/MusicDatabase.h"
#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"
#include "itdbwriter/ItdbWriter.h"

#include <gtest/gtest.h>

#include <set>
#include <zlib.h>

namespace w = itdbwriter;
using platform::Error;

namespace {

// Feeds bytes straight to the reader, with no file or device between. The reader gets a view of
// the caller's vector, not a copy of it; compressed tells it whether the body has to be inflated
// first.
platform::Result<std::unique_ptr<MusicDatabase>> parse(const w::Bytes &bytes, bool compressed = false)
{
    return MusicDatabase::FromBytes(std::as_bytes(std::span(bytes)), compressed);
}

// Three tracks and two playlists, shaped to show mistakes: the ids skip from 2 to 5, track 5 has
// no texts, and P lists its tracks in another order than the track list.
w::DatabaseSpec library()
{
    w::DatabaseSpec spec;
    spec.tracks = {{.id = 1, .texts = {{1, "One"}, {4, "A"}}}, {.id = 2, .texts = {{1, "Two"}}}, {.id = 5}};
    spec.playlists = {{.name = "Master", .master = 1, .trackIds = {1, 2, 5}}, {.name = "P", .trackIds = {5, 1}}};
    return spec;
}

// A database of one track list holding the given track chunks.
w::Bytes withTracks(const std::vector<w::Bytes> &tracks)
{
    // Section type 1 holds the tracks and type 2 the playlists, here none.
    return w::root({w::section(1, w::trackList(tracks)), w::section(2, w::playlistList({}))});
}

TEST(ChunkReader, TruncatedAnywhereGivesAnErrorOrAReportedPartReadWithRealEntriesOnly)
{
    for (bool compressed : {false, true}) {
        const w::Bytes plain = w::buildDatabase(library());
        const w::Bytes full = compressed ? w::compress(plain) : plain;
        // Cuts at each length from nothing to one byte short of whole, so that a cut of the plain
        // file falls inside each field and on each chunk border.
        for (std::size_t length = 0; length < full.size(); ++length) {
            SCOPED_TRACE(std::to_string(length) + (compressed ? " compressed" : " plain"));
            // A new recorder for each length, so the one event expected below belongs to this
            // read.
            support::RecordedUsage usage;
            const w::Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
            auto database = parse(cut, compressed);
            if (!database.ok())
                continue;
            const auto &tracks = database.value()->TracksList->ReturnAllTracks();
            // Also keeps i inside ids below. Since ids are compared by position, what survives has
            // to be the beginning of the written list: two tracks can only be 1 and 2.
            ASSERT_LE(tracks.size(), 3u);
            const int ids[] = {1, 2, 5};
            for (std::size_t i = 0; i < tracks.size(); ++i)
                EXPECT_EQ(tracks[i]->Id(), ids[i]);
            // A playlist without a name object would be called iPod or Unnamed, so this also
            // rejects one kept after the cut took its name.
            for (const auto &p : database.value()->PlaylistsList->Playlists())
                EXPECT_TRUE(p->Name() == "Master" || p->Name() == "P");
            // Whatever was lost was said: a database that read whole holds everything.
            if (!database.value()->Damage())
                EXPECT_EQ(tracks.size(), 3u);
            else
                EXPECT_EQ(usage.log->events.size(), 1u);
        }
    }
}

TEST(ChunkReader, DamagedFilesAreReportedWithTheirReason)
{
    const w::Bytes track = w::trackChunk({.id = 1, .texts = {{1, "One"}}});
    // Each case breaks one field and gives a word the report must contain: the tag expected where
    // the damage is, or "count".
    struct Case {
        const char *name;
        w::Bytes bytes;
        const char *reason;
    };
    std::vector<Case> cases;
    {
        w::Bytes list = w::trackList({track});
        // Offset 8 is the entry count in a list chunk, while in a track or data object it is the
        // whole chunk's size. As a signed 32-bit number this value is -2147483648.
        w::putU32(list, 8, 0x80000000u); // a count of 2^31
        cases.push_back({"huge track count", w::root({w::section(1, list)}), "count"});
    }
    {
        w::Bytes list = w::trackList({track});
        w::putU32(list, 8, 0xFFFFFFFFu); // -1
        cases.push_back({"negative track count", w::root({w::section(1, list)}), "count"});
    }
    {
        w::Bytes t = track;
        w::putU32(t, 8, 1u << 30); // a track claiming more than the file
        cases.push_back({"track size past the end", withTracks({t}), "mhit"});
    }
    {
        w::Bytes t = track;
        // The default track header is 388 bytes long, so a total of 100 would end inside it.
        w::putU32(t, 8, 100); // smaller than its own header
        cases.push_back({"track size below its header", withTracks({t}), "mhit"});
    }
    {
        w::Bytes t = w::trackChunk({.id = 1}, {w::textObject(1, "x")});
        // Data objects follow directly after the 388-byte header, so the first one's size field is
        // at 388 + 8 = 396. It claims 1048576 bytes, while the track's own size is left as it was.
        w::putU32(t, 388 + 8, 1u << 20); // the data object claims more than its track
        cases.push_back({"data object past its track", withTracks({t}), "mhod"});
    }
    {
        w::Bytes t = w::trackChunk({.id = 1}, {w::textObject(1, "x")});
        t[388] = 'X';
        cases.push_back({"data object with a wrong tag", withTracks({t}), "mhod"});
    }
    {
        w::Bytes item = w::playlistItem(1, {});
        // The item before it stays intact, so the reader is already inside the item list when it
        // meets the wrong tag.
        item[0] = 'q';
        const w::Bytes playlist = w::playlistChunk({.name = "P"}, {}, {w::playlistItem(1, {}), item});
        cases.push_back({"playlist item with a wrong tag",
                         w::root({w::section(1, w::trackList({track})), w::section(2, w::playlistList({playlist}))}),
                         "mhip"});
    }
    {
        w::Bytes list = w::trackList({track});
        w::putU32(list, 4, 1u << 30); // list header past the end
        cases.push_back({"list header past the end", w::root({w::section(1, list)}), "mhlt"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        support::RecordedUsage usage;
        auto database = parse(c.bytes);
        std::string reason;
        // Damage may end in an error or in a database holding what could be read. Either is
        // accepted, as long as the reason is found in one place or the other.
        if (database.ok()) {
            ASSERT_TRUE(database.value()->Damage());
            reason = database.value()->Damage()->reason;
            // Track 1 is the only one written, so another id would come from misread bytes. An
            // empty list passes.
            for (const auto &t : database.value()->TracksList->ReturnAllTracks())
                EXPECT_EQ(t->Id(), 1);
            ASSERT_EQ(usage.log->events.size(), 1u);
            EXPECT_EQ(usage.log->events[0].first, "BaseDatabase.ReadDatabaseError");
        } else {
            reason = database.error().message;
        }
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(ChunkReader, CompressedBodyFailuresAreReportedWithZlibsReason)
{
    const w::Bytes good = w::compress(w::buildDatabase(library()));
    w::Bytes garbled = good;
    // The file's start is left alone so that the failure comes from the compressed body and not
    // the header. XOR with a nonzero value changes each byte it touches.
    for (std::size_t i = 200; i < garbled.size(); ++i)
        garbled[i] ^= 0x5A;
    w::Bytes truncated = good;
    truncated.resize(good.size() - 20);
    for (const auto &[name, bytes, reason] :
         {std::tuple{"garbled", garbled, "compressed database"}, std::tuple{"truncated", truncated, "ends early"}}) {
        SCOPED_TRACE(name);
        support::RecordedUsage usage;
        // The sections before the damage may stay; the damage is reported either way.
        auto database = parse(bytes, true);
        if (database.ok()) {
            EXPECT_TRUE(database.value()->Damage());
        }
        // Here the event is required whether the read ended in an error or in part of the
        // database.
        ASSERT_EQ(usage.log->events.size(), 1u);
        EXPECT_NE(usage.log->events[0].second.find(reason), std::string::npos) << usage.log->events[0].second;
    }
}

TEST(ChunkReader, InflateStopsAtItsCeiling)
{
    // A small body that inflates far beyond the ceiling: zeros deflate about a thousandfold.
    std::vector<std::uint8_t> zeros(4u << 20, 0);
    // compressBound gives the worst-case size, so compress2 cannot run out of room. size goes in
    // as the room available and comes back as the bytes used, which is why the buffer is cut to it
    // afterwards.
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    std::vector<std::uint8_t> bomb(size);
    ASSERT_EQ(compress2(bomb.data(), &size, zeros.data(), static_cast<uLong>(zeros.size()), 9), Z_OK);
    bomb.resize(size);
    const auto bytes = std::as_bytes(std::span(bomb));
    // The ceiling is 1048576 bytes and the full output 4194304. The stream itself is valid, so the
    // answer is Refused and not Damaged.
    auto refused = InflateZlib(bytes, 1u << 20);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, Error::Code::Refused);
    // The ceiling is inclusive: output of exactly that size is let through.
    auto exact = InflateZlib(bytes, zeros.size());
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(exact.value().size(), zeros.size());
}

TEST(ChunkReader, RootHeaderRules)
{
    w::Bytes shortHeader = w::buildDatabase(library());
    // The root's own fields take 50 bytes, as the 60-byte header below with its 10 unused bytes
    // shows, so 49 is one too few.
    w::putU32(shortHeader, 4, 49);
    auto refused = parse(shortHeader);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, Error::Code::Damaged);

    const auto longHeader = w::root(
        {w::section(1, w::trackList({w::trackChunk({.id = 4})})), w::section(2, w::playlistList({}))}, 0x30, 60);
    w::Bytes upper = longHeader;
    std::copy_n("MHBD", 4, upper.begin());
    auto database = parse(upper);
    ASSERT_TRUE(database.ok());
    EXPECT_EQ(database.value()->DatabaseRoot->UnusedHeaderSize(), 10);
    EXPECT_EQ(database.value()->DatabaseRoot->VersionNumber(), 0x30);
    EXPECT_EQ(database.value()->TracksList->FindById(4)->Id(), 4);
}

TEST(ChunkReader, SectionsAreFoundByTypeAndUnknownOnesKeptRaw)
{
    const w::Bytes tracks = w::section(1, w::trackList({w::trackChunk({.id = 1})}));
    // Two sections have type 1, the first with one track and the second empty, so the track count
    // below tells which was used. The unknown type 7 in front must not disturb the search.
    const auto bytes = w::root({w::section(7, w::Bytes(84, 0xEE), 16), tracks, w::section(1, w::trackList({})),
                                w::section(2, w::playlistList({}))});
    auto database = parse(bytes);
    ASSERT_TRUE(database.ok());
    EXPECT_FALSE(database.value()->Damage());
    const auto &root = *database.value()->DatabaseRoot;
    EXPECT_EQ(root.Sections().size(), 4u);
    // The first track section wins.
    EXPECT_EQ(database.value()->TracksList->Count(), 1u);
    // Sections keep their file order, so the unknown one is at index 0. Its 84 bytes are the body
    // alone, without the section header.
    const auto *raw = dynamic_cast<UnknownListContainer *>(root.Sections().at(0)->GetListContainer());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->Bytes().size(), 84u);
    EXPECT_EQ(raw->Bytes().front(), 0xEE);
}

TEST(ChunkReader, TrackHeadersOfEveryLengthDevicesWrite)
{
    struct Case {
        std::int32_t headerSize;
        std::int32_t expectedMediaType;
        std::uint32_t expectedLink;
    };
    // Older devices write 156 and 244 bytes: a field the header does not reach keeps its default
    // (the media type ends at 212, the artwork link is a whole word at 352 and needs 356).
    for (const Case c : {Case{156, 0, 0}, Case{211, 0, 0}, Case{212, 4, 0}, Case{244, 4, 0}, Case{258, 4, 0},
                         Case{328, 4, 0}, Case{352, 4, 0}, Case{355, 4, 0}, Case{356, 4, 77}, Case{388, 4, 77}}) {
        SCOPED_TRACE(c.headerSize);
        w::TrackSpec spec{.id = 9,
                          .mediaType = 4,
                          .lengthMs = 0x80000010u,
                          .playCount = 6,
                          .year = 1999,
                          .artworkIdLink = 77,
                          .headerSize = c.headerSize,
                          .texts = {{1, "T"}}};
        // The second track starts where the first one ends, so finding id 10 shows that the first
        // was stepped over correctly at this header length.
        auto database = parse(withTracks({w::trackChunk(spec), w::trackChunk({.id = 10, .headerSize = c.headerSize})}));
        ASSERT_TRUE(database.ok());
        ASSERT_FALSE(database.value()->Damage());
        ASSERT_EQ(database.value()->TracksList->Count(), 2u);
        const auto track = database.value()->TracksList->FindById(9);
        EXPECT_EQ(track->MediaType(), c.expectedMediaType);
        EXPECT_EQ(track->ArtworkIdLink(), c.expectedLink);
        EXPECT_EQ(track->Title(), "T"); // the data objects start at the header's end
        EXPECT_EQ(track->PlayCount(), 6);
        EXPECT_EQ(track->Year(), 1999u);
        EXPECT_EQ(track->Length().Seconds(), 0x80000010u / 1000); // stays positive past 2^31 ms
        EXPECT_TRUE(database.value()->TracksList->FindById(10));
    }
    // Below the oldest header there is no track.
    auto refused = parse(withTracks({w::trackChunk({.id = 9, .headerSize = 155, .texts = {{1, "T"}}})}));
    // 155 is one byte short of the shortest header, 156. The file still opens, with the damage
    // reported and the track left out.
    ASSERT_TRUE(refused.ok());
    ASSERT_TRUE(refused.value()->Damage());
    EXPECT_NE(refused.value()->Damage()->reason.find("mhit"), std::string::npos);
    EXPECT_EQ(refused.value()->TracksList->Count(), 0u);
}

TEST(ChunkReader, TextObjects)
{
    w::Bytes longClaim = w::textObject(4, "abcd");
    // Offset 28 is the text's length in bytes. "abcd" takes 8 in UTF-16, so reading must stop at
    // the object's end and not at 1000.
    w::putU32(longClaim, 28, 1000); // the text claims more than its object holds
    w::Bytes trailing = w::textObject(3, "xy");
    trailing.insert(trailing.end(), {1, 2, 3, 4});
    // The object's size grows to take in the four extra bytes while the text length stays, so they
    // must not show up in the album.
    w::putU32(trailing, 8, static_cast<std::uint32_t>(trailing.size()));
    // Two UTF-16 characters make 4 bytes; one more makes 5, and both the object size and the text
    // length say so. The last byte is half a character.
    const w::Bytes odd = [] {
        w::Bytes o = w::textObject(5, "ab");
        o.push_back(0x41);
        w::putU32(o, 8, static_cast<std::uint32_t>(o.size()));
        w::putU32(o, 28, 5);
        return o;
    }();
    const std::vector<w::Bytes> objects = {w::textObject(1, "Grüße 🎵", w::TextEncoding::Utf8),
                                           longClaim,
                                           trailing,
                                           odd,
                                           w::textObject(1, "second title"),
                                           w::rawObject(2, w::Bytes(8, 0)),
                                           w::textObject(12, "")};
    auto database = parse(withTracks({w::trackChunk({.id = 1}, objects)}));
    ASSERT_TRUE(database.ok());
    ASSERT_FALSE(database.value()->Damage());
    const auto track = database.value()->TracksList->FindById(1);
    EXPECT_EQ(track->Title(), "Grüße 🎵"); // encoding 2 is UTF-8; the first title wins
    EXPECT_EQ(track->Artist(), "abcd");
    EXPECT_EQ(track->Album(), "xy");
    EXPECT_EQ(track->Genre(), "ab\xEF\xBF\xBD"); // the odd last byte becomes U+FFFD
    EXPECT_EQ(track->FilePath(), "");            // a raw object of type 2 is not a text
    EXPECT_EQ(track->Composer(), "");
}

TEST(ChunkReader, MenuIndexAndPositionObjectsStayInsideTheirObject)
{
    w::Bytes menu = w::menuIndexObject(3, {4, 5, 6});
    // Offset 28 is the number of entries here. The 3 that fit are kept, and the 997 others claimed
    // are not looked for in the bytes that follow.
    w::putU32(menu, 28, 1000); // more entries claimed than held
    // An empty position object reads as 0. The text object after both gives the playlist its name
    // only if the reader stepped over them correctly.
    const std::vector<w::Bytes> objects = {menu, w::rawObject(100, {}), w::textObject(1, "after")};
    const w::Bytes playlist = w::playlistChunk({.name = "x"}, objects, {w::playlistItem(1, {w::positionObject(9)})});
    auto database = parse(
        w::root({w::section(1, w::trackList({w::trackChunk({.id = 1})})), w::section(2, w::playlistList({playlist}))}));
    ASSERT_TRUE(database.ok());
    ASSERT_FALSE(database.value()->Damage());
    const auto &p = *database.value()->PlaylistsList->Playlists().at(0);
    EXPECT_EQ(p.Name(), "after");
    EXPECT_EQ(dynamic_cast<const MenuIndexMHOD &>(*p.DataObjects().at(0))._indexes,
              (std::vector<std::int32_t>{4, 5, 6}));
    EXPECT_EQ(dynamic_cast<const PlaylistPositionMHOD &>(*p.DataObjects().at(1)).Position(), 0);
    EXPECT_EQ(dynamic_cast<const PlaylistPositionMHOD &>(*p.Items().at(0)->DataObjects().at(0)).Position(), 9);
    EXPECT_EQ(p.TrackCount(), 1);
}

TEST(ChunkReader, PlaylistNamesAndFlags)
{
    // The checks below go by index, so the order matters. The first two have no name object; the
    // third has an empty one, and its flags of 2 are neither 0 nor 1.
    const std::vector<w::Bytes> playlists = {
        w::playlistChunk({.hasName = false, .master = 1}), w::playlistChunk({.hasName = false}),
        w::playlistChunk({.name = "", .master = 2, .podcast = 2}), w::playlistChunk({.name = "Casts", .podcast = 1}),
        w::playlistChunk({.name = "Rules", .smart = true})};
    auto database = parse(w::root({w::section(1, w::trackList({})), w::section(2, w::playlistList(playlists))}));
    ASSERT_TRUE(database.ok());
    const auto &list = *database.value()->PlaylistsList;
    const auto &p = list.Playlists();
    ASSERT_EQ(p.size(), 5u);
    // A missing name is replaced by a default that depends on the master flag, but a name that is
    // present and empty stays empty.
    EXPECT_EQ(p[0]->Name(), "iPod");
    EXPECT_EQ(p[1]->Name(), "Unnamed");
    EXPECT_EQ(p[2]->Name(), "");
    // A flag value of 2 does not count as set, unlike the 1 in the first and fourth playlists.
    EXPECT_FALSE(p[2]->IsMaster());
    EXPECT_FALSE(p[2]->IsPodcastPlaylist());
    EXPECT_TRUE(p[3]->IsPodcastPlaylist());
    EXPECT_TRUE(p[4]->IsSmartPlaylist());
    EXPECT_EQ(list.GetMasterPlaylist(), p[0]);
}

} // namespace
