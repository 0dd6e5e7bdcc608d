// Finding the library: the alias record, the preferences file and the Music-folder fallback.

#include "Fixtures.h"

#include "itunes/AliasRecord.h"
#include "itunes/iTunesSpecialFolder.h"
#include "support/HostileFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using itunes::AliasRecord;
using itunes::iTunesFolders;
namespace location = itunes::iTunesSpecialFolder;
using platform::FolderItem;

namespace {

std::vector<std::uint8_t> utf16be(const std::u16string &s)
{
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(s.size() >> 8), static_cast<std::uint8_t>(s.size())};
    for (char16_t c : s) {
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

} // namespace

// The fields a version 2 record carries come out as written, Unicode names winning over the
// classic ones, and an odd-length tag's padding does not shift the tags after it.
TEST(AliasRecord, ReadsNamesAndPathTags)
{
    fixtures::AliasSpec spec;
    spec.posixPath = "/Users/ann/Music/iTunes"; // odd length: padded
    spec.mountPoint = "/Volumes/Data";
    spec.extraTags = {{0, {'i', 'T', 'u'}}, {14, utf16be(u"iTünes")}, {15, utf16be(u"Daten")}};
    const auto record = AliasRecord::parse(fixtures::aliasRecord(spec));
    ASSERT_TRUE(record.ok()) << record.error().describe();
    EXPECT_EQ(record->kind, 1);
    EXPECT_EQ(record->targetName, "iTünes");
    EXPECT_EQ(record->volumeName, "Daten");
    EXPECT_EQ(record->posixPath, "/Users/ann/Music/iTunes");
    EXPECT_EQ(record->mountPoint, "/Volumes/Data");
    EXPECT_EQ(record->targetPath(), std::filesystem::path("/Volumes/Data/Users/ann/Music/iTunes"));

    spec.mountPoint = "/";
    EXPECT_EQ(AliasRecord::parse(fixtures::aliasRecord(spec))->targetPath(),
              std::filesystem::path("/Users/ann/Music/iTunes"));
}

// Damaged records are errors, never reads past the data: every truncation, a record size
// beyond the data, another version, a tag longer than the record.
TEST(AliasRecord, RejectsDamagedRecords)
{
    fixtures::AliasSpec spec;
    spec.posixPath = "/home/ann/Music/iTunes";
    const auto whole = fixtures::aliasRecord(spec);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(AliasRecord::parse(std::span(whole.data(), cut)).ok());
    }
    spec.version = 3;
    EXPECT_FALSE(AliasRecord::parse(fixtures::aliasRecord(spec)).ok());

    auto longTag = whole;
    longTag[152] = 0x7F; // the first tag's length
    EXPECT_FALSE(AliasRecord::parse(longTag).ok());
    fixtures::AliasSpec noPath;
    noPath.posixPath.reset();
    const auto pathless = AliasRecord::parse(fixtures::aliasRecord(noPath));
    ASSERT_TRUE(pathless.ok());
    EXPECT_FALSE(pathless->targetPath());
}

struct LocationCase {
    const char *name;
    bool aliasFolderHasLibrary; // "iTunes Library.xml" and "iTunes Music Library.xml" there
    bool aliasStale;            // the alias names a folder that is gone
    bool hasAlias;
    bool musicLibrary; // Music/iTunes holds "iTunes Music Library.xml" only
    bool binaryPrefs;
    const char *expected; // path below home, or "" for no library
};

class Location : public ::testing::TestWithParam<LocationCase> {};

// Each fixture home folder leads to exactly one library, or to the no-library state.
TEST_P(Location, FindsTheLibrary)
{
    const LocationCase &c = GetParam();
    support::TempDir home;
    const auto folders = iTunesFolders::underHome(FolderItem(home.path()));
    const auto aliasFolder = home / "Elsewhere/iTunes";
    std::filesystem::create_directories(aliasFolder);
    if (c.aliasFolderHasLibrary) {
        support::writeFile(aliasFolder / "iTunes Library.xml", "x");
        support::writeFile(aliasFolder / "iTunes Music Library.xml", "x");
    }
    if (c.musicLibrary)
        support::writeFile(home / "Music/iTunes/iTunes Music Library.xml", "x");
    std::vector<std::uint8_t> prefs;
    if (c.hasAlias || c.binaryPrefs) {
        fixtures::AliasSpec spec;
        spec.posixPath = (c.aliasStale ? home / "Gone/iTunes" : aliasFolder).string();
        prefs = fixtures::preferences(c.hasAlias ? std::optional(fixtures::aliasRecord(spec)) : std::nullopt,
                                      c.binaryPrefs);
        support::writeFile(location::Prefs(folders).path(), prefs);
    }

    const auto library = location::MusicLibrary(folders);
    if (*c.expected == 0) {
        ASSERT_FALSE(library.ok());
        EXPECT_EQ(library.error().code, platform::Error::Code::NotFound);
    } else {
        ASSERT_TRUE(library.ok()) << library.error().describe();
        EXPECT_EQ(library->path(), home.path() / c.expected);
    }
    if (!prefs.empty()) {
        EXPECT_EQ(support::readBytes(location::Prefs(folders).path()), prefs) << "preferences were changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Homes, Location,
    ::testing::Values(
        LocationCase{"AliasToBothNames", true, false, true, true, false, "Elsewhere/iTunes/iTunes Library.xml"},
        LocationCase{"AliasInBinaryPrefs", true, false, true, false, true, "Elsewhere/iTunes/iTunes Library.xml"},
        LocationCase{"OnlyMusicLibraryName", false, false, false, true, false, "Music/iTunes/iTunes Music Library.xml"},
        LocationCase{"NoAliasKey", false, false, false, true, true, "Music/iTunes/iTunes Music Library.xml"},
        LocationCase{"StaleAlias", true, true, true, true, true, "Music/iTunes/iTunes Music Library.xml"},
        LocationCase{"AliasFolderWithoutLibrary", false, false, true, true, false,
                     "Music/iTunes/iTunes Music Library.xml"},
        LocationCase{"NothingAnywhere", false, false, false, false, false, ""},
        LocationCase{"StaleAliasNothingElse", false, true, true, false, true, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A preferences file that is no property list is passed over, not an error and not changed.
TEST(Location, DamagedPreferencesFallBack)
{
    support::TempDir home;
    const auto folders = iTunesFolders::underHome(FolderItem(home.path()));
    support::writeFile(location::Prefs(folders).path(), std::string("bplist00\xFF\xFF garbage", 18));
    support::writeFile(home / "Music/iTunes/iTunes Library.xml", "x");
    const auto library = location::MusicLibrary(folders);
    ASSERT_TRUE(library.ok());
    EXPECT_EQ(library->name(), "iTunes Library.xml");
}

// Preferences that cannot be read as a small property list (each once hung or crashed the
// program at start) are passed over for the Music folder.
TEST(Location, HostilePreferencesFallBack)
{
    support::TempDir home;
    const auto folders = iTunesFolders::underHome(FolderItem(home.path()));
    support::writeFile(home / "Music/iTunes/iTunes Library.xml", "x");
    for (const auto &c : support::hostileCases()) {
        SCOPED_TRACE(c.name);
        support::makeHostile(location::Prefs(folders).path(), c.kind);
        const auto library = location::MusicLibrary(folders);
        ASSERT_TRUE(library.ok()) << library.error().describe();
        EXPECT_EQ(library->path(), home.path() / "Music/iTunes/iTunes Library.xml");
    }
}

// A FIFO bearing the library's name is no library: reading it would block start-up for good.
TEST(Location, OnlyARegularFileIsALibrary)
{
    support::TempDir home;
    const auto folders = iTunesFolders::underHome(FolderItem(home.path()));
    std::filesystem::create_directories(home / "Music/iTunes");
    ASSERT_EQ(::mkfifo((home / "Music/iTunes/iTunes Library.xml").c_str(), 0600), 0);
    const auto library = location::MusicLibrary(folders);
    ASSERT_FALSE(library.ok());
    EXPECT_EQ(library.error().code, platform::Error::Code::NotFound);
}

TEST(Location, FileUrls)
{
    struct Case {
        const char *url, *path;
    } cases[] = {
        {"file://localhost/Users/ann/Music/a%20b.mp3", "/Users/ann/Music/a b.mp3"},
        {"file:///Users/ann/Music/a%20b.mp3", "/Users/ann/Music/a b.mp3"},
        {"FILE://LOCALHOST/x/%C3%BC.m4a", "/x/ü.m4a"},
        {"http://example.com/a.mp3", ""},
        {"", ""},
        {"not a url", ""},
        // A file on another computer is no local file, whatever its path.
        {"file://otherhost/Users/ann/Music/a.mp3", ""},
        {"file://localhost.example.com/a.mp3", ""},
        // Only the URL's own "localhost" goes: the same letters later belong to the path.
        {"file:///a/file://localhost/b.mp3", "/a/file://localhost/b.mp3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(location::GetFolderItemFromFileURL(c.url).path().string(), c.path);
    }
    const std::filesystem::path odd = "/home/ann/Music/a b#1%?.mp3";
    EXPECT_EQ(location::GetFolderItemFromFileURL(location::FileURLFromPath(odd)).path(), odd);
}
