// The log archive checked with independent readers: Python's zipfile and unzip -t.
#include "service/logarchive/LogArchive.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchVolume.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

namespace fs = std::filesystem;
using platform::FolderItem;

// Returns what the command writes to standard output; callers add 2>&1 to get its errors too. The
// status becomes -1 when the pipe cannot be opened or the command does not exit normally, for
// example when a signal ends it.
std::string run(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    // pclose waits for the command and returns a wait status, from which the exit code still has
    // to be extracted.
    const int rc = pipe ? ::pclose(pipe) : -1;
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Errors of the script end up in the returned text, so a failed run shows as a mismatch in the
// caller's comparison. The single quotes keep the blanks in archive names together.
std::string inspect(const fs::path &archive)
{
    return run("python3 '" VELISTRA_SOURCE_DIR "/tests/service/logarchive/read_zip.py' '" + archive.string() +
               "' 2>&1");
}

// 2011-05-03 14:02:08 local time: an even second, which the format's two-second stamps keep.
time_t knownLocalTime()
{
    std::tm t{};
    // Years count from 1900 and months from 0, so 111 and 4 mean May 2011. The -1 leaves it to
    // mktime to find out whether summer time applies.
    t.tm_year = 111, t.tm_mon = 4, t.tm_mday = 3, t.tm_hour = 14, t.tm_min = 2, t.tm_sec = 8, t.tm_isdst = -1;
    return std::mktime(&t);
}

// Sets both access and modification time. The ASSERT only leaves this helper, and it needs the
// helper to return void.
void stamp(const fs::path &file)
{
    const utimbuf times{knownLocalTime(), knownLocalTime()};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

// Gives bare names in no defined order. The iterator throws when the folder is missing, so an
// empty result also proves that the desktop exists.
std::vector<fs::path> desktopEntries(const fs::path &desktop)
{
    std::vector<fs::path> out;
    for (const auto &e : fs::directory_iterator(desktop))
        out.push_back(e.path().filename());
    return out;
}

// The members are set up in this order, and the two paths depend on dir. They are only names at
// first: neither folder exists until a test or the export makes it.
struct LogArchiveTest : ::testing::Test {
    support::TempDir dir;
    fs::path logs = dir / "data" / "Logs";
    fs::path desktop = dir / "home" / "Desktop";
    platform::TimePoint when = std::chrono::system_clock::from_time_t(knownLocalTime());
};

TEST_F(LogArchiveTest, EntriesAreNamedDeflatedAtNineAndKeepTheirDates)
{
    // A long run of one letter also compresses very well, so this entry is large only when read
    // back.
    const std::string big(250000, 'x'); // over twice the reading chunk
    support::writeFile(logs / "2011-05-03 14.02.09 Velistra Log.txt", "2011-05-03 14:02:09 stack\n");
    support::writeFile(logs / "b.txt", big);
    support::writeFile(logs / "sub" / "c.txt", "");
    fs::create_directories(logs / "empty");
    // Neither the link nor the pipe may show up in the archive. Opening the pipe for reading would
    // also hang the export, as nobody writes to it.
    fs::create_symlink("/etc/passwd", logs / "link.txt");
    ASSERT_EQ(::mkfifo((logs / "pipe").c_str(), 0600), 0);
    // Stamping comes after all writing, because a write would set the modification time anew.
    for (const char *f : {"2011-05-03 14.02.09 Velistra Log.txt", "b.txt", "sub/c.txt"})
        stamp(logs / f);

    auto made = LogArchive::exportLogs(FolderItem(logs), FolderItem(desktop), "Velistra", when);
    ASSERT_TRUE(made) << made.error().describe();
    EXPECT_EQ(made->name(), "Velistra 2011-05-03 14.02.08.zip");
    // Only the owner may read or write the archive; the mask drops the file type and special bits
    // from the comparison.
    EXPECT_EQ(fs::status(made->path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(desktopEntries(desktop), std::vector<fs::path>{made->name()}); // no work folder left

    // The last field is the length of the content: 26 for the line of the first log, 250000 for
    // the long one and 0 for the empty file. The empty folder gets no entry, and the names come in
    // sorted order.
    EXPECT_EQ(inspect(made->path()), "Logs/2011-05-03 14.02.09 Velistra Log.txt|8|2|2011-05-03 14:02:08|0|0|26\n"
                                     "Logs/b.txt|8|2|2011-05-03 14:02:08|0|0|250000\n"
                                     "Logs/sub/c.txt|8|2|2011-05-03 14:02:08|0|0|0\n"
                                     "testzip ok\n");
    int status = -1;
    const std::string out = run("unzip -t '" + made->path().string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
}

TEST_F(LogArchiveTest, NeverReplacesAnArchiveAndCreatesTheDesktop)
{
    support::writeFile(logs / "a.txt", "one");
    // Makes sure that the export has to create the desktop itself.
    ASSERT_FALSE(fs::exists(desktop));
    auto first = LogArchive::exportLogs(FolderItem(logs), FolderItem(desktop), "Velistra", when);
    ASSERT_TRUE(first) << first.error().describe();
    support::writeFile(logs / "a.txt", "two");
    // The same moment gives the same name, so the second archive has to step aside to one ending
    // in " 2".
    auto second = LogArchive::exportLogs(FolderItem(logs), FolderItem(desktop), "Velistra", when);
    ASSERT_TRUE(second) << second.error().describe();
    EXPECT_EQ(second->name(), "Velistra 2011-05-03 14.02.08 2.zip");
    // The log changed between the two exports, so equal bytes would mean that one archive had
    // replaced or repeated the other.
    EXPECT_NE(support::readFile(first->path()), support::readFile(second->path()));
}

// Both rounds share one desktop and one moment, so the second archive gets another name; the test
// therefore goes by the returned path.
TEST_F(LogArchiveTest, EmptyOrMissingLogFolderGivesAValidEmptyArchive)
{
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        if (exists)
            fs::create_directories(logs);
        else
            fs::remove_all(logs);
        auto made = LogArchive::exportLogs(FolderItem(logs), FolderItem(desktop), "Velistra", when);
        ASSERT_TRUE(made) << made.error().describe();
        EXPECT_EQ(inspect(made->path()), "testzip ok\n");
    }
}

TEST_F(LogArchiveTest, AFailedWriteLeavesNothingBehind)
{
    // A file-size limit makes the archive's writes fail part-way, as a full disk would.
    std::mt19937 random(7);
    // Random bytes hardly compress, so the archive would stay near 200000 bytes and must hit the
    // limit of 50000. Repeated text would shrink to fit below it. The fixed seed gives the same
    // bytes on every run.
    std::string noise(200000, '\0');
    for (char &c : noise)
        c = static_cast<char>(random());
    support::writeFile(logs / "noise.bin", noise);
    // The limit lasts only for the export. The noise file, itself larger than the limit, has to be
    // written before it, and the checks run after it is gone.
    auto made = [&] {
        support::FileSizeLimit limit(50000);
        return LogArchive::exportLogs(FolderItem(logs), FolderItem(desktop), "Velistra", when);
    }();
    ASSERT_FALSE(made);
    EXPECT_FALSE(made.error().message.empty());
    EXPECT_TRUE(desktopEntries(desktop).empty());
}

// The export must fail without removing or overwriting the file that stands in the desktop's
// place.
TEST_F(LogArchiveTest, ADesktopThatIsAFileIsReported)
{
    support::writeFile(desktop, "not a folder");
    auto made = LogArchive::exportLogs(FolderItem(logs), FolderItem(desktop), "Velistra", when);
    EXPECT_FALSE(made);
    EXPECT_EQ(support::readFile(desktop), "not a folder");
}

// A Desktop on a USB stick: exFAT and FAT32 keep no permissions (this FAT32 driver refuses
// chmod outright) and refuse link() and rename flags; the export must still place its archives
// there, each under a free name, and leave the user's file of the same name alone.
TEST(LogArchive, ExportsOntoFatAndExfatDesktops)
{
    std::string skipped;
    for (const auto kind : {support::ScratchVolume::Kind::Exfat, support::ScratchVolume::Kind::Fat32}) {
        const bool fat = kind == support::ScratchVolume::Kind::Fat32;
        SCOPED_TRACE(fat ? "FAT32" : "exFAT");
        // Declared before the volume, so the folder that holds the mount point outlives it.
        support::TempDir dir;
        std::string whyNot;
        auto volume = support::ScratchVolume::make(kind, dir.path(), dir / "mnt", "DESK", whyNot);
        if (!volume) {
            skipped += std::string(fat ? " FAT32: " : " exFAT: ") + whyNot;
            // One file system that cannot be mounted does not keep the other from being tested.
            continue;
        }
        const fs::path logs = dir / "Logs";
        support::writeFile(logs / "a.txt", "one");
        const fs::path desktop = volume->root() / "Desktop";
        const auto when = std::chrono::system_clock::from_time_t(knownLocalTime());
        // The user's file takes exactly the name that the first export would choose, so both
        // archives must find another one.
        support::writeFile(desktop / LogArchive::archiveName("Velistra", when), "the user's own");
        auto first = LogArchive::exportLogs(FolderItem(logs), FolderItem(desktop), "Velistra", when);
        ASSERT_TRUE(first) << first.error().describe();
        auto second = LogArchive::exportLogs(FolderItem(logs), FolderItem(desktop), "Velistra", when);
        ASSERT_TRUE(second) << second.error().describe();
        EXPECT_NE(first->path(), second->path());
        // The user's file and the two archives; a work folder left behind would make it four.
        EXPECT_EQ(desktopEntries(desktop).size(), 3u);
        EXPECT_EQ(support::readFile(desktop / LogArchive::archiveName("Velistra", when)), "the user's own");
        // Only the entry's name is looked for, since this log was not stamped and its date differs
        // from run to run.
        EXPECT_NE(inspect(first->path()).find("Logs/a.txt"), std::string::npos) << inspect(first->path());
    }
    // Skipping waits until after the loop, so a volume that could be mounted has been checked by
    // then.
    if (!skipped.empty())
        GTEST_SKIP() << "not every volume can be mounted here:" << skipped;
}

} // namespace
