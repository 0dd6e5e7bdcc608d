/*
 * Checks how FolderItem names children, replaces files and limits reads, and how a free name is
 * found, mostly in a temporary folder made for each test. Writes go through a temporary file
 * beside the target, so several tests end by counting the folder's entries to show that none is
 * left behind.
 */
#include "platform/FolderItem.h"
#include "platform/Text.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::FolderItem;

TEST(FolderItem, ChildRefusesNamesThatLeaveTheFolder)
{
    const FolderItem root("/tmp/x");
    for (const char *bad : {"", ".", "..", "a/b", "/etc"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(root.child(bad).isNull());
    }
    // The explicit length keeps the NUL in the name; without it this would be the harmless name
    // "a".
    EXPECT_TRUE(root.child(std::string("a\0b", 3)).isNull());
    EXPECT_EQ(root.child("Music").path(), "/tmp/x/Music");
}

TEST(FolderItem, WriteAtomicallyReplacesWholeWithModeAndLeavesNoTemporaryFile)
{
    support::TempDir dir;
    const FolderItem file(dir / "Prefs");
    support::writeFile(file.path(), std::string("old"));
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
    ASSERT_TRUE(file.writeAtomically(bytes).ok());
    EXPECT_EQ(support::readFile(file.path()), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
    // The mask drops the file type, leaving read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FolderItem(dir.path()).count(), 1u);
}

TEST(FolderItem, WriteAtomicallyTakesNamesUpToTheLongestAllowed)
{
    support::TempDir dir;
    // 255 bytes is the longest name a Linux file system takes; the temporary file beside it must
    // still fit, and a shortened temporary name must not end inside a UTF-8 character.
    std::string twoByteLetters;
    for (int i = 0; i < 127; ++i)
        twoByteLetters += "\xC3\xA9";
    // The second name is 1 + 127 * 2 = 255 bytes. Its leading "x" shifts the letters, so a cut
    // after an even number of bytes falls inside one.
    for (const std::string &name : {std::string(255, 'a'), "x" + twoByteLetters}) {
        SCOPED_TRACE(name.size());
        const FolderItem file(dir / name);
        {
            // Never committed, so it must vanish at the end of this block; the count of 0 at the
            // end depends on it.
            platform::TemporaryFileBeside temp(file);
            ASSERT_TRUE(temp.valid());
            const std::string tempName = temp.item().name();
            // Cleaning changes a name that holds a broken character, so an equal result means the
            // name was cut between characters.
            EXPECT_EQ(text::sanitizeUtf8(tempName), tempName);
        }
        const std::vector<std::uint8_t> bytes = {'o', 'k'};
        ASSERT_TRUE(file.writeAtomically(bytes).ok());
        EXPECT_EQ(support::readFile(file.path()), "ok");
        ASSERT_TRUE(file.remove().ok());
    }
    EXPECT_EQ(FolderItem(dir.path()).count(), 0u);
}

TEST(FolderItem, WriteIntoMissingFolderFailsAndKeepsNothing)
{
    support::TempDir dir;
    const FolderItem file(dir / "missing" / "Prefs");
    const std::vector<std::uint8_t> bytes = {1};
    // The write does not create the missing folder, it fails.
    EXPECT_FALSE(file.writeAtomically(bytes).ok());
    EXPECT_FALSE(file.exists());
}

TEST(FolderItem, TemporaryCommitWithoutReplaceKeepsTheUsersFile)
{
    support::TempDir dir;
    const FolderItem dest(dir / "song.mp3");
    support::writeFile(dest.path(), std::string("mine"));
    {
        platform::TemporaryFileBeside temp(dest);
        ASSERT_TRUE(temp.valid());
        // With false, an existing target makes the commit fail. The block ends before the count so
        // that the temporary file is gone by then.
        EXPECT_FALSE(temp.commit(false).ok());
    }
    EXPECT_EQ(support::readFile(dest.path()), "mine");
    EXPECT_EQ(FolderItem(dir.path()).count(), 1u);
}

TEST(FolderItem, ReadAllStopsAtTheCeiling)
{
    support::TempDir dir;
    support::writeFile(dir / "f", std::string(10, 'x'));
    // The limit is inclusive: 10 bytes pass at 10, and at 9 the read is refused, not cut short.
    EXPECT_TRUE(FolderItem(dir / "f").readAll(10).ok());
    const auto over = FolderItem(dir / "f").readAll(9);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().code, platform::Error::Code::Refused);
}

TEST(FolderItem, FirstFreeChildNumbersBeforeTheExtension)
{
    support::TempDir dir;
    support::writeFile(dir / "a.zip", std::string());
    support::writeFile(dir / "a 2.zip", std::string());
    // "a.zip" and "a 2.zip" are taken, so the number goes on to 3; a name that is free comes back
    // unchanged.
    EXPECT_EQ(platform::firstFreeChild(FolderItem(dir.path()), "a.zip").name(), "a 3.zip");
    EXPECT_EQ(platform::firstFreeChild(FolderItem(dir.path()), "b.zip").name(), "b.zip");
}
