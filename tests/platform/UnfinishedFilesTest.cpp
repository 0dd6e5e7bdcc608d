// The record of the hidden temporary files copy runs make, and what a start removes by it.
#include "platform/UnfinishedFiles.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using platform::FolderItem;
using platform::UnfinishedFiles;

TEST(UnfinishedFiles, TemporaryNamesAreKnownByTheirForm)
{
    for (const char *name : {".Song.mp3.0123abcd.part", ".x.ffffffff.part", "...0123abcd.part"})
        EXPECT_TRUE(platform::isTemporaryName(name)) << name;
    for (const char *name :
         {"Song.mp3.0123abcd.part", ".Song.0123ABCD.part", ".Song.0123abc.part", ".Song.0123abcde.part",
          ".Song.0123abcd.par", ".0123abcd.part", "..0123abcd.part", ".Song.0123abcg.part", ".Song.mp3"})
        EXPECT_FALSE(platform::isTemporaryName(name)) << name;
}

// Only what a record names goes, only while it still looks like a temporary file and is a
// regular file; a run that still lives keeps its files; records of ended runs go.
TEST(UnfinishedFiles, AStartRemovesOnlyWhatEndedRunsNamed)
{
    support::TempDir dir;
    const FolderItem records(dir / "records");
    const fs::path left = dir / ".Left.0123abcd.part", renamed = dir / "Placed.mp3",
                   folder = dir / ".Dir.0123abcd.part", unnamed = dir / ".Users.89abcdef.part",
                   live = dir / ".Live.76543210.part";
    for (const fs::path &file : {left, renamed, unnamed, live})
        support::writeFile(file, std::string("bytes"));
    fs::create_directories(folder);
    {
        const auto killed = UnfinishedFiles::begin(records);
        ASSERT_TRUE(killed);
        for (const fs::path &file : {left, renamed, folder, dir / ".Gone.01234567.part"})
            killed->made(file);
        // What a killed run leaves: its record, no longer locked (the object removes its own).
        fs::copy_file(records.children().at(0).path(), records.path() / "run-1-00000000.record");
    }
    const auto running = UnfinishedFiles::begin(records);
    ASSERT_TRUE(running);
    running->made(live);

    EXPECT_EQ(UnfinishedFiles::removeLeftovers(records), 1u);
    EXPECT_FALSE(fs::exists(left));
    for (const fs::path &stays : {renamed, folder, unnamed, live})
        EXPECT_TRUE(fs::exists(stays)) << stays;
    EXPECT_EQ(records.children().size(), 1u); // the live run's own
}
