#include "device/StandardFileSystem.h"

#include "platform/Exceptions.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace fs = std::filesystem;
using platform::FolderItem;

namespace {
// A mounted volume MYPOD beside a folder the device must never reach.
struct MountedPod {
    support::TempDir dir;
    fs::path root = dir / "MYPOD";
    fs::path out = dir / "out";
    StandardFileSystem fs{FolderItem(root), "IPod", "ipod_control:iTunes:", "ipod_control:", "ipod_control:Artwork:",
                          "Photos:"};
    MountedPod()
    {
        fs::create_directories(root / "iPod_Control" / "iTunes");
        fs::create_directories(out);
        support::writeFile(dir / "outside" / "secret.txt", "secret");
    }
    std::string track(const std::string &name, std::size_t size)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        support::writeFile(root / "iPod_Control" / "Music" / "F00" / name, bytes);
        return bytes;
    }
    std::size_t entriesInOut() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(out), fs::directory_iterator()));
    }
};
} // namespace

TEST(StandardFileSystem, CopiesInBlocksAndReportsEachOne)
{
    using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    const struct {
        std::size_t size;
        Calls progress;
    } cases[] = {{0, {}}, {131072, {{131072, 131072}}}, {131073, {{131072, 131073}, {131073, 131073}}}};
    // A destination on the volume's own file system lets the kernel copy; one on another file
    // system (tmpfs, where there is one) takes the read-and-write road. Both must behave alike.
    std::vector<fs::path> otherFileSystems;
    if (::access("/dev/shm", W_OK) == 0)
        otherFileSystems.emplace_back("/dev/shm");
    for (const auto &c : cases) {
        for (std::size_t road = 0; road <= otherFileSystems.size(); ++road) {
            SCOPED_TRACE(std::to_string(c.size) + (road ? " across file systems" : ""));
            MountedPod pod;
            const std::string bytes = pod.track("ABCD.mp3", c.size);
            Calls calls;
            pod.fs.FileCopyProgress = [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); };
            const FolderItem target(road ? otherFileSystems[road - 1] / ("velistra-copy-" + std::to_string(::getpid()))
                                         : pod.out / "copy.mp3");
            pod.fs.CopyFileFromDevice(pod.fs.iPodPathToFileSystemPath("iPod_Control:Music:F00:ABCD.mp3"), target);
            EXPECT_EQ(support::readFile(target.path()), bytes);
            EXPECT_EQ(calls, c.progress);
            fs::remove(target.path());
        }
    }
}

TEST(StandardFileSystem, ReplacesAnExistingDestinationWhole)
{
    MountedPod pod;
    const std::string bytes = pod.track("ABCD.mp3", 1000);
    support::writeFile(pod.out / "copy.mp3", std::string(5000, 'x'));
    pod.fs.CopyFileFromDevice("MYPOD:iPod_Control:Music:F00:ABCD.mp3", FolderItem(pod.out / "copy.mp3"));
    EXPECT_EQ(support::readFile(pod.out / "copy.mp3"), bytes);
}

TEST(StandardFileSystem, CopyThatFailsHalfWayLeavesNoFileAndKeepsTheOldOne)
{
    MountedPod pod;
    pod.track("ABCD.mp3", 3 * 131072);
    const std::string path = "MYPOD:iPod_Control:Music:F00:ABCD.mp3";

    // A write that fails in the second block: the file-size limit makes write() return EFBIG.
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 200000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_THROW(pod.fs.CopyFileFromDevice(path, FolderItem(pod.out / "new.mp3")), platform::IOException);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    EXPECT_EQ(pod.entriesInOut(), 0u);

    // The copy's user gives up after the first block (a stop request raises from the listener).
    support::writeFile(pod.out / "kept.mp3", "the user's own file");
    pod.fs.FileCopyProgress = [](std::uint64_t, std::uint64_t) { throw platform::Stopped(); };
    EXPECT_THROW(pod.fs.CopyFileFromDevice(path, FolderItem(pod.out / "kept.mp3")), platform::Stopped);
    EXPECT_EQ(support::readFile(pod.out / "kept.mp3"), "the user's own file");
    EXPECT_EQ(pod.entriesInOut(), 1u);

    // A destination folder that is not there.
    pod.fs.FileCopyProgress = nullptr;
    EXPECT_THROW(pod.fs.CopyFileFromDevice(path, FolderItem(pod.out / "missing" / "x.mp3")), platform::IOException);
}

TEST(StandardFileSystem, HostileDevicePathsReadNothingOutsideTheVolume)
{
    MountedPod pod;
    pod.track("ABCD.mp3", 10);
    fs::create_symlink(pod.dir / "outside" / "secret.txt", pod.root / "iPod_Control" / "Music" / "F00" / "LINK.mp3");
    fs::create_symlink(pod.dir / "outside", pod.root / "iPod_Control" / "Outside");
    const std::string secretFromRoot = "iPod_Control:..:..:outside:secret.txt";
    for (const std::string &devicePath :
         {secretFromRoot, std::string("iPod_Control:..:..:etc:passwd"), std::string("::x"), std::string("a/b"),
          std::string("iPod_Control::Music:F00:ABCD.mp3"), std::string("iPod_Control:Music:F00:LINK.mp3"),
          std::string("iPod_Control:Outside:secret.txt"), std::string("..:outside:secret.txt")}) {
        SCOPED_TRACE(devicePath);
        const std::string path = pod.fs.iPodPathToFileSystemPath(devicePath);
        EXPECT_ANY_THROW(pod.fs.CopyFileFromDevice(path, FolderItem(pod.out / "stolen")));
        EXPECT_EQ(pod.entriesInOut(), 0u);
        try {
            EXPECT_NE(pod.fs.GetFileLength(path), 6u);  // the secret's length
        } catch (const platform::RuntimeException &) {
        }
    }
}

TEST(StandardFileSystem, UnresolvableFolderRaisesWhileAMissingFileIsFalse)
{
    MountedPod pod;
    support::writeFile(pod.root / "iPod_Control" / "iTunes" / "iTunesDB", "1234");
    EXPECT_TRUE(pod.fs.FileExists(pod.fs.CombinePath(pod.fs.iTunesFolderPath(), "iTunesDB")));
    EXPECT_EQ(pod.fs.GetFileLength("MYPOD:ipod_control:itunes:ITUNESDB"), 4u);
    EXPECT_FALSE(pod.fs.FileExists(pod.fs.CombinePath(pod.fs.iTunesFolderPath(), "iTunesCDB")));
    EXPECT_THROW(pod.fs.FileExists("MYPOD:ipod_control:Nowhere:iTunesDB"), platform::NilObjectException);
    EXPECT_THROW(pod.fs.GetFileLength("MYPOD:ipod_control:Nowhere:iTunesDB"), platform::NilObjectException);
    EXPECT_EQ(pod.fs.DeviceName(), "MYPOD");

    fs::remove_all(pod.root);
    EXPECT_THROW(pod.fs.FileExists("MYPOD:ipod_control:iTunes:iTunesDB"), platform::NilObjectException);
    EXPECT_THROW(pod.fs.DeviceName(), platform::NilObjectException);
}

TEST(StandardFileSystem, AVolumeIsAnIPodWhenItHoldsAControlFolderInAnyCase)
{
    support::TempDir dir;
    fs::create_directories(dir / "A" / "IPOD_CONTROL");
    fs::create_directories(dir / "B" / "Music");
    support::writeFile(dir / "C" / "iPod_Control", "a file, not a folder");
    fs::create_directories(dir / "D");
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink(dir / "elsewhere", dir / "D" / "iPod_Control");
    EXPECT_TRUE(IsiPodVolume(FolderItem(dir / "A")));
    for (const char *name : {"B", "C", "D", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsiPodVolume(FolderItem(dir / name)));
    }

    const StandardFileSystem prototype("IPod", "ipod_control:iTunes:", "ipod_control:", "ipod_control:Artwork:", "Photos:");
    auto found = prototype.GetDeviceByDrive(FolderItem(dir / "A"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->DriveLetter, "A");
    EXPECT_EQ(found->iTunesFolderPath(), "A:ipod_control:iTunes:");
    EXPECT_EQ(prototype.GetDeviceByDrive(FolderItem(dir / "B")), nullptr);
}
