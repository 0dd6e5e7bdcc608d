// The names a copy run writes under: safe tags, extensions, the pattern's tokens, numbered free
// names, the default destination and the summary line. Output names are checked on the files a
// real run leaves in its destination.

#include "CopyFixture.h"

#include "copy/Path.h"
#include "copy/iPodFileExporter.h"
#include "copy/iPodFileExporterResult.h"
#include "devicedb/Track.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;
using copytest::listing;
using copytest::TestDevice;
using copytest::TestTrack;
using platform::FolderItem;

namespace {

// Copies the one track through a real run with the pattern; the files the run wrote.
std::vector<std::string> copiedAs(const TestTrack &track, const std::string &pattern)
{
    // Both the device and the destination start fresh on each call, so no name can clash and the
    // Skip rule plays no part in the result.
    TestDevice device({track}, {});
    support::TempDir out;
    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.allTracks());
    const auto result = exporter.PerformCopy(FolderItem(out.path()), pattern, nullptr, FilenameCollisionBehavior::Skip);
    std::vector<std::string> files;
    // listing() marks folders with a trailing slash. Dropping them loses nothing, since each file
    // entry still carries the folders above it, as in "A/T.mp3".
    for (const std::string &entry : listing(out.path()))
        if (entry.back() != '/')
            files.push_back(entry);
    // Ties the run's own count to what is on disk, so a copy that is counted but not written, or
    // written but not counted, fails here whatever name the case expects.
    EXPECT_EQ(result->CopiedTrackCount(), static_cast<int>(files.size()));
    return files;
}

} // namespace

// GetSafeTag works on one tag value before it is placed in a pattern. Leading dots pass through
// here, as in ".._.._x"; they are changed later, when the value becomes a whole file or folder
// name.
TEST(SafeTag, TurnsTagValuesIntoOneNamePart)
{
    // Outer whitespace is trimmed rather than replaced, so "\tLive\n" gives "Live" and not
    // "_Live_", and a value of blanks alone counts as empty. The string holding a NUL needs its
    // length of 10 spelled out, because a plain literal would end after "nul".
    const struct {
        std::string value, safe;
    } cases[] = {
        {"AC:DC", "AC_DC"},    {"Live: 1992", "Live_ 1992"}, {"", "Unknown"},
        {"   ", "Unknown"},    {" Live ", "Live"},           {"\tLive\n", "Live"},
        {"a/b", "a_b"},        {"../../x", ".._.._x"},       {std::string("nul\0inside", 10), "nul_inside"},
        {"bell\x07", "bell_"}, {"Ünïcode ✓", "Ünïcode ✓"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(iPodFileExporter::GetSafeTag(c.value), c.safe);
    }
    // The list holds the colon alone, although GetSafeTag also replaces slashes and control
    // characters. It is therefore not the full set of what a tag loses.
    EXPECT_EQ(Path::GetInvalidFileNameChars(), std::vector<std::string>{":"});
}

TEST(Extension, TakesOnlyShortLetterAndDigitSuffixes)
{
    // A suffix counts up to 8 letters or digits: "abcdefgh" is taken, while the 9 of "abcdefghi"
    // leave the whole name as the stem. A dot in a folder ("Mu.sic"), at the start (".hidden") or
    // at the very end ("x.") begins no extension, and letter case is kept.
    const struct {
        std::string path, extension, stem;
    } cases[] = {
        {"iPod_Control:Music:F00:ABCD.mp3", ".mp3", "ABCD"},
        {"iPod_Control:Music:F00:ABCD.M4A", ".M4A", "ABCD"},
        {"iPod_Control:Music:F00:ABCD", "", "ABCD"},
        {"iPod_Control:Mu.sic:F00:ABCD", "", "ABCD"},
        {"Mr. Blue.mp3", ".mp3", "Mr. Blue"},
        {"x.abcdefgh", ".abcdefgh", "x"},
        {"x.abcdefghi", "", "x.abcdefghi"},
        {"x.mp/3", "", "x.mp/3"},
        {"x.", "", "x."},
        {".hidden", "", ".hidden"},
        {"x.m p3", "", "x.m p3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(iPodFileExporter::_GetExtension(c.path), c.extension);
        // Device paths separate their parts with colons, so the name is what follows the last one,
        // or the whole string when there is none.
        const std::string name = c.path.substr(c.path.rfind(':') == std::string::npos ? 0 : c.path.rfind(':') + 1);
        // "x.mp/3" is left out of the stem check because fs::path would read its slash as a folder
        // boundary and leave "3" as the file name.
        if (name.find('/') == std::string::npos) {
            EXPECT_EQ(iPodFileExporter::_GetFileNameWithoutExtension(FolderItem(fs::path("/d") / name)), c.stem);
        }
    }
}

TEST(OutputName, PatternTokensAndTagsBecomeFoldersAndFile)
{
    // Most cases share this source path. It matters for its extension, which the copy takes over;
    // the stem "T1" does not show up in the output names.
    const std::string loc = ":iPod_Control:Music:F00:T1.mp3";
    const std::string longTitle(300, 't');
    std::string longUnicode;
    // The two-byte character shows whether the length limit cuts between characters or through the
    // middle of one.
    for (int i = 0; i < 150; ++i)
        longUnicode += "é"; // 300 bytes, two per character
    // Colons in the pattern split folders, and a token is filled in at its first occurrence, so a
    // second "[Title]" stays as text. One space before a colon is dropped, a second one survives.
    // A last track value of 8 turns .M4A into .m4b but leaves .mp3 alone. A name of just ".."
    // becomes "__", while a longer one loses its first dot only: ".." plus ".mp3" gives "_..mp3".
    // Names stop at 255 bytes with the extension included: 251 + 4 for plain letters, but 250 + 4
    // for "é", since byte 251 would split a character.
    const struct {
        TestTrack track;
        std::string pattern;
        std::string file;
    } cases[] = {
        {{1, "", "AC:DC", "Live: 1992", loc, "x"}, "[Artist]:[Album]:[Title]", "AC_DC/Live_ 1992/Unknown.mp3"},
        {{1, "Song", "A", "B", loc, "x"}, "[Title] [Title]", "Song [Title].mp3"},
        {{1, "T", "A", "B", loc, "x"}, "[Artist] :[Title]", "A/T.mp3"},
        {{1, "T", "A", "B", loc, "x"}, "[Artist]  :[Title]", "A /T.mp3"},
        // A value is never scanned again for tokens.
        {{1, "[Artist]", "A", "[Title]", loc, "x"}, "[Album]:[Title]:[Artist]", "[Title]/[Artist]/A.mp3"},
        {{1, "Book", "A", "B", ":iPod_Control:Music:F00:T1.M4A", "x", 8}, "[Title]", "Book.m4b"},
        {{1, "Book", "A", "B", ":iPod_Control:Music:F00:T1.mp3", "x", 8}, "[Title]", "Book.mp3"},
        {{1, "Song", "A", "B", ":iPod_Control:Music:F00:T1.m4a", "x", 1}, "[Title]", "Song.m4a"},
        {{1, "Song", "A", "B", ":iPod_Control:Music:F00:ABCD", "x"}, "[Title]", "Song"},
        {{1, "Song", "A", "B", loc, "x"},
         "[Title]-[Year]-[TrackNumber]-[DiscNumber]-[Genre]",
         "Song-0-00-0-Unknown Genre.mp3"},
        // A file system that holds these characters keeps them.
        {{1, "Why? \"Me\" <A|B>*\\", "A", "B", loc, "x"}, "[Title]", "Why? \"Me\" <A|B>*\\.mp3"},
        // Hostile tags stay single names inside the destination.
        {{1, "../../x", "..", ".", loc, "x"}, "[Artist]:[Album]:[Title]", "__/_/_._.._x.mp3"},
        // A leading "." would hide the file or folder; only that dot changes.
        {{1, "..", "Dot Dot", "../..", loc, "x"}, "[Artist]:[Album]:[Title]", "Dot Dot/_._../_..mp3"},
        {{1, ".hidden", ".profile", "B", loc, "x"}, "[Artist]:[Title]", "_profile/_hidden.mp3"},
        {{1, "T", "A", "B", loc, "x"}, "[Artist]:.[Title]", "A/_T.mp3"},
        {{1, "a/b", "x\x01y", std::string("n\0l", 3), loc, "x"}, "[Artist]:[Album]:[Title]", "x_y/n_l/a_b.mp3"},
        {{1, "..", "A", "B", ":iPod_Control:Music:F00:T1", "x"}, "[Title]", "__"},
        {{1, longTitle, "A", "B", loc, "x"}, "[Title]", std::string(251, 't') + ".mp3"},
        {{1, longUnicode, "A", "B", loc, "x"}, "[Title]", longUnicode.substr(0, 250) + ".mp3"},
        {{1, "T", longTitle, "B", loc, "x"}, "[Artist]:[Title]", std::string(255, 't') + "/T.mp3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern + " / " + c.file);
        // Comparing the whole list rather than looking for one entry also catches a stray second
        // file or one left under a temporary name.
        EXPECT_EQ(copiedAs(c.track, c.pattern), std::vector<std::string>{c.file});
    }
}

// GetNewFileNameForFile puts the number between stem and extension and returns a sibling path; the
// test writes each taken file itself beforehand.
TEST(NumberedName, FindsTheFirstFreeSibling)
{
    support::TempDir dir;
    TestDevice device({}, {});
    const iPodFileExporter exporter(device.device);
    support::writeFile(dir / "Song.mp3", std::string("a"));
    support::writeFile(dir / "Song1.mp3", std::string("b"));
    // "Song.mp3" and "Song1.mp3" are taken, so the count from 1 stops at 2.
    EXPECT_EQ(exporter.GetNewFileNameForFile(FolderItem(dir / "Song.mp3")).name(), "Song2.mp3");
    support::writeFile(dir / "Mr. Blue.mp3", std::string("c"));
    EXPECT_EQ(exporter.GetNewFileNameForFile(FolderItem(dir / "Mr. Blue.mp3")).name(), "Mr. Blue1.mp3");
    support::writeFile(dir / "Song", std::string("d"));
    // "Song1.mp3" exists but does not block "Song1", because the full name with its extension has
    // to match.
    EXPECT_EQ(exporter.GetNewFileNameForFile(FolderItem(dir / "Song")).name(), "Song1");
    // A name at the length limit still has room for its number.
    const std::string longest = std::string(251, 'L') + ".mp3";
    support::writeFile(dir / longest, std::string("e"));
    // The stem gives up one letter for the digit: 250 + 1 + 4 is again 255 bytes. Adding the digit
    // without cutting would make 256, over the limit.
    EXPECT_EQ(exporter.GetNewFileNameForFile(FolderItem(dir / longest)).name(), std::string(250, 'L') + "1.mp3");
}

// Thousands of tracks of one name must not each try every number from 1 again: the search goes on
// from the number given out last, so a number freed meanwhile below it is not looked at again.
TEST(NumberedName, GoesOnFromTheLastNumberGivenOut)
{
    support::TempDir dir;
    TestDevice device({}, {});
    // The same exporter has to serve every call below, as the last number given out is remembered
    // per exporter. That memory changes even through a const object.
    const iPodFileExporter exporter(device.device);
    for (const char *name : {"Song.mp3", "Song1.mp3", "Song2.mp3", "Song"})
        support::writeFile(dir / name, std::string("taken"));
    EXPECT_EQ(exporter.GetNewFileNameForFile(FolderItem(dir / "Song.mp3")).name(), "Song3.mp3");
    // Occupies the name just handed out, as a finished copy would, so the next call has to move
    // past 3.
    support::writeFile(dir / "Song3.mp3", std::string("placed"));
    fs::remove(dir / "Song1.mp3");
    // A search from 1 would answer "Song1.mp3", which was freed just above. Getting 4 shows that
    // the search went on from 3.
    EXPECT_EQ(exporter.GetNewFileNameForFile(FolderItem(dir / "Song.mp3")).name(), "Song4.mp3");
    // Another name, or the same name in another folder, has a count of its own.
    EXPECT_EQ(exporter.GetNewFileNameForFile(FolderItem(dir / "Song")).name(), "Song1");
    fs::create_directories(dir / "other");
    support::writeFile(dir / "other" / "Song.mp3", std::string("taken"));
    EXPECT_EQ(exporter.GetNewFileNameForFile(FolderItem(dir / "other" / "Song.mp3")).name(), "Song1.mp3");
}

// Every same-named track of a run gets a number of its own, and a new run looks from 1 again.
TEST(NumberedName, SameNamedTracksOfARunGetEveryNumberOnce)
{
    std::vector<TestTrack> tracks;
    // Title, artist and album are equal, so all 40 tracks aim at one name. The differing contents
    // tell afterwards which track ended up in which file.
    for (std::int32_t id = 1; id <= 40; ++id)
        tracks.push_back({id, "Same", "A", "B", ":iPod_Control:Music:F00:T" + std::to_string(id) + ".mp3",
                          "track " + std::to_string(id)});
    TestDevice device(tracks, {});
    support::TempDir out;
    // A new exporter for each run means that no remembered number carries over from the first run
    // to the second.
    const auto copyAll = [&] {
        iPodFileExporter exporter(device.device);
        exporter.SetTracksToCopy(device.allTracks());
        return exporter.PerformCopy(FolderItem(out.path()), "[Artist]:[Album]:[Title]", nullptr,
                                    FilenameCollisionBehavior::Rename);
    };
    // The first track keeps the plain name, so this run leaves "Same.mp3" and "Same1.mp3" to
    // "Same39.mp3".
    EXPECT_EQ(copyAll()->ToString(), "Copied 40 files");
    fs::remove(out / "A" / "B" / "Same7.mp3");
    EXPECT_EQ(copyAll()->ToString(), "Copied 40 files");
    // The second run counts from 1 again, finds 7 as the first gap and gives it to its first
    // track. The remaining 39 tracks go on from "Same40.mp3" to "Same78.mp3".
    EXPECT_EQ(support::readFile(out / "A" / "B" / "Same7.mp3"), "track 1");
    std::set<std::string> contents;
    for (const auto &entry : fs::directory_iterator(out / "A" / "B"))
        contents.insert(support::readFile(entry.path()));
    // 40 files minus the removed one plus 40 more makes 79. An overwritten file would lower this
    // number.
    EXPECT_EQ(listing(out / "A" / "B").size(), 79u);
    // The set folds the two copies of each track into one, so 40 means that every track's content
    // is still there.
    EXPECT_EQ(contents.size(), 40u);
}

// The folder number is the lowest one free, not one above the highest: with only "Velistra 2"
// present the answer is 1, and once 1 is taken it skips 2 and gives 3.
TEST(DefaultDestination, IsTheFirstFreeVelistraFolder)
{
    support::TempDir music;
    fs::create_directories(music / "Velistra 2");
    EXPECT_EQ(Path::ReturnUniqueVelistraFolder(FolderItem(music.path())).value().name(), "Velistra 1");
    fs::create_directories(music / "Velistra 1");
    EXPECT_EQ(Path::ReturnUniqueVelistraFolder(FolderItem(music.path())).value().name(), "Velistra 3");
    // The call picks a name and leaves creating the folder to its caller, so asking has no effect
    // on the disk.
    EXPECT_FALSE(fs::exists(music / "Velistra 3"));
    // A parent folder that does not exist gives an error result instead of a path below it.
    EXPECT_FALSE(Path::ReturnUniqueVelistraFolder(FolderItem(music / "missing")).ok());
}

// An import counts what iTunes holds, never the files copied on the way: twenty copies whose
// import failed read as nothing imported, with their errors.
TEST(Summary, CountsCopiedFilesAndErrors)
{
    TestDevice device({{1, "T", "A", "B", ":iPod_Control:Music:F00:T1.mp3", "x"}}, {});
    const Track &track = *device.track(1);
    // Lost imports are taken off the imported count and added to the errors. With 3 copied, 3
    // imported and 1 lost, the line reads 2 files with 1 error, and 3 - 2 leaves 1 copy not
    // imported. In a plain copy nothing is imported, so that last number equals the copied count.
    const struct {
        int copied, imported, lost, failed;
        bool isImport;
        const char *line;
        int notImported; // copies on disk that iTunes does not hold
    } cases[] = {
        {0, 0, 0, 0, false, "No files were copied", 0},
        {0, 0, 0, 0, true, "No files were imported", 0},
        {0, 0, 0, 1, false, "No files were copied with 1 error", 0},
        {0, 0, 0, 3, true, "No files were imported with 3 errors", 0},
        {1, 0, 0, 0, false, "Copied 1 file", 1},
        {1, 1, 0, 0, true, "Imported 1 file", 0},
        {2, 0, 0, 0, false, "Copied 2 files", 2},
        {2, 1, 0, 1, true, "Imported 1 file with 1 error", 1},
        {7, 0, 0, 1, false, "Copied 7 files with 1 error", 7},
        {10, 7, 0, 3, true, "Imported 7 files with 3 errors", 3},
        {1234, 0, 0, 0, false, "Copied 1234 files", 1234},
        {20, 0, 0, 20, true, "No files were imported with 20 errors", 20},
        {20, 20, 20, 0, true, "No files were imported with 20 errors", 20},
        {3, 3, 1, 0, true, "Imported 2 files with 1 error", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        iPodFileExporterResult result;
        // Every call passes the same track, so the count has to come from the number of calls and
        // not from the number of different tracks.
        for (int i = 0; i < c.copied; ++i)
            result.OnTrackCopied(track, FolderItem(fs::path("/f") / std::to_string(i)));
        for (int i = 0; i < c.imported; ++i)
            result.OnTrackImported();
        result.OnImportsLost(c.lost);
        for (int i = 0; i < c.failed; ++i)
            result.OnTrackNotCopied();
        // Set after the events were reported, so the choice between "Copied" and "Imported" has to
        // be made when ToString runs.
        result.FilesImportedToiTunes = c.isImport;
        EXPECT_EQ(result.ToString(), c.line);
        EXPECT_EQ(result.CopiesNotImported(), c.notImported);
    }
    iPodFileExporterResult twice;
    // Taken before anything is copied: the reference has to show later copies, so it is the
    // result's own map and not a snapshot.
    auto &live = twice.TracksCopied();
    twice.OnTrackCopied(track, FolderItem("/a"));
    twice.OnTrackCopied(track, FolderItem("/b"));
    EXPECT_EQ(twice.CopiedTrackCount(), 2);
    // The map has one entry per track and the later destination replaces the earlier, while the
    // count above still says 2. The map's size is thus no substitute for CopiedTrackCount.
    EXPECT_EQ(live.at(&track), FolderItem("/b"));
}
