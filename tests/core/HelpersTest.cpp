/*
 * Exercises small helpers that turn sizes, system versions, paths and dates into text, and one
 * that deletes whole folder trees. The text helpers are compared with literal results. The
 * deletion test builds a real tree in a temporary directory, with links leading out of it, and
 * checks that what lies outside survives.
 */
#include "core/DateHelper.h"
#include "core/FileSize.h"
#include "core/FolderItemHelper.h"
#include "core/PathHelper.h"
#include "core/SystemInformation.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(FileSize, DisplayTable)
{
    struct Case {
        std::uint64_t size;
        const char *text;
    };
    // Units are steps of 1000, shown with at most two decimals and no trailing zeros: 1234567
    // becomes 1.234567 and then 1.23 MB. The unit is settled after rounding, so 999994 stays at
    // 999.99 KB while 999999 moves up. TB is the largest unit, so larger sizes just get a longer
    // number.
    const Case cases[] = {
        {0, "0 Bytes"},
        {1, "1 Bytes"},
        {999, "999 Bytes"},
        {1000, "1 KB"},
        {1500, "1.5 KB"},
        {1'234'567, "1.23 MB"},
        {1'500'000, "1.5 MB"},
        {999'999, "1 MB"}, // rounds to 1000 KB, so the next unit shows it
        {999'994, "999.99 KB"},
        {999'999'999'999, "1 TB"},
        {2'000'000'000'000'000, "2000 TB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(core::FileSize::DisplayFileSize(c.size), c.text);
    }
    // With a unit given, only the number comes back. The unit's case does not matter, and an
    // unknown unit gives an empty string.
    EXPECT_EQ(core::FileSize::DisplayFileSize("MB", 1'500'000), "1.5");
    EXPECT_EQ(core::FileSize::DisplayFileSize("b", 42), "42");
    EXPECT_EQ(core::FileSize::DisplayFileSize("pb", 42), "");
}

TEST(SystemInformation, VersionFromOsReleaseWithoutAShell)
{
    using namespace core::SystemInformation;
    EXPECT_EQ(VersionFromOsRelease("NAME=\"Debian\"\nVERSION_ID=\"12\"\nID=debian\n"), "12");
    // The value may be unquoted, and a carriage return before the line end must not become part of
    // it.
    EXPECT_EQ(VersionFromOsRelease("VERSION_ID=22.04.3\r\n"), "22.04.3");
    EXPECT_EQ(VersionFromOsRelease("ID=arch\n"), "");
    EXPECT_EQ(GeneralVersion("10.6.8"), "10.6");
    EXPECT_EQ(GeneralVersion("12\n"), "12");
    EXPECT_EQ(GeneralVersion(""), "");
    // Whatever this machine is, the general form is a prefix of the full one.
    EXPECT_EQ(MacOSVersion().rfind(MacOSVersionGeneral(), 0), 0u);
}

TEST(PathAndDateHelpers, FileNamesAndFileSafeDates)
{
    EXPECT_EQ(core::PathHelper::GetFileName("iTunes_Control/iTunes/iTunesCDB"), "iTunesCDB");
    // Nothing follows the last slash, so the name is empty and does not fall back to the folder's
    // name.
    EXPECT_EQ(core::PathHelper::GetFileName("Photos/"), "");
    EXPECT_EQ(core::PathHelper::GetFileName(""), "");
    EXPECT_EQ(core::PathHelper::GetFileName("plain"), "plain");
    // Dots replace the colons of the time.
    EXPECT_EQ(core::DateHelper::DateTimeFilePath(platform::LocalDateTime{2011, 4, 5, 9, 7, 3}), "2011-04-05 09.07.03");
    EXPECT_EQ(core::FolderItemHelper::NameWithoutExtension(platform::FolderItem("/x/Velistra.app")), "Velistra.app");
}

TEST(FolderItemHelper, DeleteAllNeverFollowsLinks)
{
    support::TempDir dir;
    const fs::path outside = dir / "outside";
    fs::create_directories(outside / "keep");
    support::writeFile(outside / "keep" / "precious.txt", std::string("mine"));

    const fs::path tree = dir / "Temp";
    fs::create_directories(tree / "a" / "b");
    support::writeFile(tree / "a" / "b" / "f.txt", std::string("x"));
    support::writeFile(tree / "top.txt", std::string("y"));
    // One link leads to a directory and the next to a file. Descending through the first would
    // delete precious.txt, so it has to be removed as an entry of its own.
    fs::create_directory_symlink(outside, tree / "a" / "link-to-outside");
    fs::create_symlink(outside / "keep" / "precious.txt", tree / "file-link");

    core::FolderItemHelper::DeleteAll(platform::FolderItem(tree));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(support::readFile(outside / "keep" / "precious.txt"), "mine");

    // The item itself a link: the link goes, its target stays whole.
    const fs::path topLink = dir / "top-link";
    fs::create_directory_symlink(outside, topLink);
    core::FolderItemHelper::DeleteAll(platform::FolderItem(topLink));
    // symlink_status looks at the link itself. A plain exists call follows it and would report a
    // link left dangling as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(topLink)));
    EXPECT_EQ(support::readFile(outside / "keep" / "precious.txt"), "mine");

    support::writeFile(dir / "single", std::string("z"));
    core::FolderItemHelper::DeleteAll(platform::FolderItem(dir / "single"));
    EXPECT_FALSE(fs::exists(dir / "single"));
    EXPECT_TRUE(fs::exists(outside / "keep"));
}
