// Hostile databases: files built to make the reader loop, allocate or inflate without end. Each
// read ends with the damage reported, the sections before it kept, and no placeholder held for
// the bytes that were not a section. (Peak memory is measured apart, with the dump tool.)

#include "DeviceDouble.h"
#include "devicedb/Inflate.h"
#include "devicedb/ListContainerHeader.h"
#include "devicedb/MusicDatabase.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "itdbwriter/ItdbWriter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>

namespace w = itdbwriter;
using platform::Error;

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

w::Bytes library()
{
    w::DatabaseSpec spec;
    spec.tracks = {{.id = 1, .texts = {{1, "One"}}}, {.id = 2, .texts = {{1, "Two"}}}, {.id = 5}};
    spec.playlists = {{.name = "Master", .master = 1, .trackIds = {1, 2, 5}}};
    return w::buildDatabase(spec);
}

std::uint32_t rootHeaderSize(const w::Bytes &database)
{
    return database[4] | database[5] << 8 | database[6] << 16 | static_cast<std::uint32_t>(database[7]) << 24;
}

// A compressed database whose body inflates to the plain file's sections followed by
// zeroMebibytes MiB of zeros, built without deflating all those zeros: after a full flush the
// deflater's output for one more MiB of zeros is the same every time, so it is repeated, and the
// checksum is combined arithmetically.
w::Bytes compressedWithZeros(const w::Bytes &plain, std::size_t zeroMebibytes)
{
    const std::uint32_t headerSize = rootHeaderSize(plain);
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    auto deflateMore = [&](const std::uint8_t *data, std::size_t size, int flush) {
        w::Bytes out(deflateBound(&z, static_cast<uLong>(size)) + 64);
        z.next_in = const_cast<Bytef *>(data);
        z.avail_in = static_cast<uInt>(size);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const w::Bytes zeros(MiB, 0);
    w::Bytes body = deflateMore(plain.data() + headerSize, plain.size() - headerSize, Z_NO_FLUSH);
    w::appendBytes(body, deflateMore(zeros.data(), MiB, Z_FULL_FLUSH));
    const w::Bytes repeated = deflateMore(zeros.data(), MiB, Z_FULL_FLUSH);
    EXPECT_EQ(deflateMore(zeros.data(), MiB, Z_FULL_FLUSH), repeated);
    w::Bytes tail = deflateMore(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    for (std::size_t i = 1; i < zeroMebibytes; ++i)
        w::appendBytes(body, repeated);

    const uLong zerosSum = adler32(1, zeros.data(), static_cast<uInt>(MiB));
    uLong sum = adler32(1, plain.data() + headerSize, static_cast<uInt>(plain.size() - headerSize));
    for (std::size_t i = 0; i < zeroMebibytes; ++i)
        sum = adler32_combine(sum, zerosSum, static_cast<z_off_t>(MiB));
    tail.resize(tail.size() - 4);
    for (int shift : {24, 16, 8, 0})
        tail.push_back(static_cast<std::uint8_t>(sum >> shift));
    w::appendBytes(body, tail);

    w::Bytes out(plain.begin(), plain.begin() + headerSize);
    w::appendBytes(out, body);
    w::putU32(out, 8, static_cast<std::uint32_t>(out.size()));
    return out;
}

w::Bytes withDamagedTag(w::Bytes section)
{
    section[3] = 'X'; // "mhsX"
    return section;
}

// The track section followed by count empty playlist sections of both forms in turn.
w::Bytes repeatedPlaylistSections(std::size_t count)
{
    std::vector<w::Bytes> sections{w::section(1, w::trackList({w::trackChunk({.id = 1})}))};
    const w::Bytes first = w::section(2, w::playlistList({}, 12), 16),
                   second = w::section(3, w::playlistList({}, 12), 16);
    for (std::size_t i = 0; i < count; ++i)
        sections.push_back(i % 2 ? first : second);
    return w::root(sections);
}

TEST(HostileDatabase, EveryReadEndsWithTheDamageReportedAndNothingHeldForIt)
{
    struct Case {
        const char *name;
        w::Bytes bytes;
        bool compressed;
        std::size_t tracks;
        std::size_t sections; // kept in the root: the good ones before the damage
        const char *reason;
    };
    const w::Bytes plain = library();
    w::Bytes zerosAfterRoot = plain;
    zerosAfterRoot.resize(plain.size() + 16 * MiB, 0);
    const w::Bytes tracks = w::section(1, w::trackList({w::trackChunk({.id = 1}), w::trackChunk({.id = 2})}));
    const w::Bytes playlists = w::section(2, w::playlistList({w::playlistChunk({.name = "P", .trackIds = {1}})}));
    const w::Bytes wrongTagMidFile = w::root({tracks, withDamagedTag(w::section(4, w::Bytes(40, 7))), playlists});

    const std::vector<Case> cases = {
        {"zeros after a valid root", zerosAfterRoot, false, 3, 3, "expected \"mhsd\""},
        {"zeros after a valid root, compressed", compressedWithZeros(plain, 16), true, 3, 3, "not a section header"},
        {"inflates to just under the ceiling", compressedWithZeros(plain, MaximumInflatedSize / MiB - 1), true, 3, 3,
         "not a section header"},
        {"wrong section tag mid-file", wrongTagMidFile, false, 2, 1, "mhsX"},
        {"wrong section tag mid-file, compressed", w::compress(wrongTagMidFile), true, 2, 1, "not a section header"},
        {"repeated playlist sections", repeatedPlaylistSections(20000), false, 1, MaximumSectionCount, "sections"},
        {"repeated playlist sections, compressed", w::compress(repeatedPlaylistSections(120000)), true, 1,
         MaximumSectionCount, "sections"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        support::RecordedUsage usage;
        auto database = MusicDatabase::FromBytes(std::as_bytes(std::span(c.bytes)), c.compressed);
        ASSERT_TRUE(database.ok()) << database.error().describe();
        const MusicDatabase &read = *database.value();
        ASSERT_TRUE(read.Damage());
        EXPECT_NE(read.Damage()->reason.find(c.reason), std::string::npos) << read.Damage()->reason;
        EXPECT_EQ(read.TracksList->Count(), c.tracks);
        EXPECT_EQ(read.DatabaseRoot->Sections().size(), c.sections);
        for (const auto &section : read.DatabaseRoot->Sections())
            EXPECT_TRUE(section->Valid());
        ASSERT_EQ(usage.log->events.size(), 1u);
        EXPECT_EQ(usage.log->events[0].first, "BaseDatabase.ReadDatabaseError");
    }
}

// Of many sections of one kind only the first can be shown; the rest keep no body.
TEST(HostileDatabase, RepeatedSectionsKeepOnlyTheBodiesALookupReaches)
{
    const w::Bytes bytes = repeatedPlaylistSections(100);
    auto database = MusicDatabase::FromBytes(std::as_bytes(std::span(bytes)), false);
    ASSERT_TRUE(database.ok());
    const auto &sections = database.value()->DatabaseRoot->Sections();
    ASSERT_EQ(sections.size(), 101u);
    std::size_t bodies = 0;
    for (const auto &section : sections)
        bodies += section->GetListContainer() != nullptr;
    EXPECT_EQ(bodies, 2u); // the tracks and the first playlist section of the first form
    EXPECT_EQ(database.value()->DatabaseRoot->GetChildSection(GlobalEnums::MHSDSectionType::PlaylistListSection),
              sections.at(2).get());
}

// The shrunk inputs the fuzzer keeps for these faults: the first byte picks the compressed form.
TEST(HostileDatabase, KeptFuzzInputsGiveTheirOutcome)
{
    struct Case {
        const char *file;
        std::size_t tracks;
        bool damage;
    };
    for (const Case c :
         {Case{"zeros_after_root.itdb", 3, true}, Case{"zeros_after_root_compressed.itdb", 3, true},
          Case{"wrong_section_tag_mid_file.itdb", 2, true}, Case{"repeated_playlist_sections_compressed.itdb", 1, true},
          Case{"track_headers_156_and_244.itdb", 2, false}}) {
        SCOPED_TRACE(c.file);
        const auto bytes =
            support::readBytes(std::filesystem::path(VELISTRA_SOURCE_DIR) / "fuzz/corpus/devicedb_fuzzer" / c.file);
        ASSERT_GT(bytes.size(), 1u);
        support::RecordedUsage usage;
        auto database = MusicDatabase::FromBytes(std::as_bytes(std::span(bytes)).subspan(1), (bytes[0] & 1) != 0);
        ASSERT_TRUE(database.ok()) << database.error().describe();
        EXPECT_EQ(database.value()->TracksList->Count(), c.tracks);
        EXPECT_EQ(database.value()->Damage().has_value(), c.damage);
    }
}

TEST(HostileDatabase, AStopRequestEndsTheReadWithoutAReport)
{
    std::atomic<bool> stop{true};
    support::RecordedUsage usage;
    for (bool compressed : {false, true}) {
        const w::Bytes bytes = compressed ? w::compress(library()) : library();
        auto database = MusicDatabase::FromBytes(std::as_bytes(std::span(bytes)), compressed, &stop);
        ASSERT_FALSE(database.ok());
        EXPECT_EQ(database.error().code, Error::Code::Stopped);
    }
    EXPECT_TRUE(usage.log->events.empty());
}

} // namespace
