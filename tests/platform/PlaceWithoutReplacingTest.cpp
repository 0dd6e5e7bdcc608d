// Placing a finished file only under a free name, on the host's own file system and on a real
// exFAT volume (a USB stick's usual format), where rename flags and link() are refused and the
// claim road is the one taken.
#include "platform/FolderItem.h"
#include "support/ScratchVolume.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Each case on one folder: what is there before, what placing must do.
void checkPlacing(const fs::path &folder)
{
    const fs::path finished = folder / "finished.part";
    const fs::path free = folder / "Song.mp3";
    const fs::path taken = folder / "Taken.mp3";

    support::writeFile(finished, std::string("new bytes"));
    support::writeFile(taken, std::string("the user's own"));

    // A taken name: the user's file stays, the finished file stays where it was.
    auto refused = platform::placeWithoutReplacing(finished, taken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, platform::Error::Code::Exists);
    EXPECT_EQ(support::readFile(taken), "the user's own");
    EXPECT_EQ(support::readFile(finished), "new bytes");

    // A free name: the file moves there whole, and nothing is left under the old name.
    ASSERT_TRUE(platform::placeWithoutReplacing(finished, free));
    EXPECT_EQ(support::readFile(free), "new bytes");
    EXPECT_FALSE(fs::exists(finished));

    // A missing source: an I/O failure, and no empty claim is left behind under the name.
    auto missing = platform::placeWithoutReplacing(folder / "gone.part", folder / "Other.mp3");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, platform::Error::Code::Io);
    EXPECT_FALSE(fs::exists(folder / "Other.mp3"));

    // The temporary file of a copy commits the same way.
    {
        platform::TemporaryFileBeside temp{platform::FolderItem(taken)};
        ASSERT_TRUE(temp.valid());
        ASSERT_TRUE(platform::writeAll(temp.fd(), reinterpret_cast<const std::uint8_t *>("xx"), 2));
        auto committed = temp.commit(false);
        ASSERT_FALSE(committed);
        EXPECT_EQ(committed.error().code, platform::Error::Code::Exists);
    }
    EXPECT_EQ(support::readFile(taken), "the user's own");

    // Both kinds of temporary file (an unnamed one falls back to a hidden name where the file
    // system has no unnamed files): a free name takes the bytes, replacing replaces, a taken
    // name is refused, and a copy never committed leaves nothing.
    using Naming = platform::TemporaryFileBeside::Naming;
    const auto write = [](const platform::TemporaryFileBeside &temp, std::string_view text) {
        return platform::writeAll(temp.fd(), reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    };
    for (const Naming naming : {Naming::Hidden, Naming::Unnamed}) {
        SCOPED_TRACE(naming == Naming::Hidden ? "hidden" : "unnamed");
        const platform::FolderItem fresh(folder / "Fresh.mp3");
        {
            platform::TemporaryFileBeside temp(fresh, naming);
            ASSERT_TRUE(temp.valid());
            ASSERT_TRUE(write(temp, "fresh"));
            ASSERT_TRUE(temp.commit(false));
        }
        EXPECT_EQ(support::readFile(fresh.path()), "fresh");
        {
            platform::TemporaryFileBeside temp(fresh, naming);
            ASSERT_TRUE(write(temp, "again"));
            ASSERT_TRUE(temp.commit(true));
        }
        EXPECT_EQ(support::readFile(fresh.path()), "again");
        {
            platform::TemporaryFileBeside temp(platform::FolderItem(taken), naming);
            ASSERT_TRUE(write(temp, "xx"));
            auto committed = temp.commit(false);
            ASSERT_FALSE(committed);
            EXPECT_EQ(committed.error().code, platform::Error::Code::Exists);
        }
        {
            platform::TemporaryFileBeside abandoned(platform::FolderItem(folder / "Stopped.mp3"), naming);
            ASSERT_TRUE(write(abandoned, "half"));
        }
        EXPECT_EQ(support::readFile(taken), "the user's own");
        fs::remove(fresh.path());
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 2u) << "only Song.mp3 and Taken.mp3 remain";
}

} // namespace

TEST(PlaceWithoutReplacing, HostFileSystem)
{
    support::TempDir dir;
    checkPlacing(dir.path());
}

TEST(PlaceWithoutReplacing, ExfatVolume)
{
    support::TempDir dir;
    std::string whyNot;
    auto volume =
        support::ScratchVolume::make(support::ScratchVolume::Kind::Exfat, dir.path(), dir / "mnt", "STICK", whyNot);
    if (!volume)
        GTEST_SKIP() << "no exFAT volume can be mounted here: " << whyNot;

    // The road this test is for: this file system refuses both the flag and link() for a free
    // name (for a taken one the kernel answers EEXIST before asking the file system).
    support::writeFile(volume->root() / "probe", std::string("p"));
    EXPECT_NE(::renameat2(AT_FDCWD, (volume->root() / "probe").c_str(), AT_FDCWD, (volume->root() / "probe2").c_str(),
                          RENAME_NOREPLACE),
              0);
    EXPECT_TRUE(errno == EINVAL || errno == ENOSYS) << "errno " << errno;
    EXPECT_NE(::link((volume->root() / "probe").c_str(), (volume->root() / "probe3").c_str()), 0);
    fs::remove(volume->root() / "probe");

    checkPlacing(volume->root());
}
