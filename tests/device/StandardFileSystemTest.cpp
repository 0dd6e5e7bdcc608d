/*
 * Runs StandardFileSystem on real folders. All tests but the last build a throwaway MountedPod,
 * put files on it and address them by colon paths that start with the volume's name. Copies land
 * in a separate folder, where the tests compare the content and count the entries, so that a
 * leftover temporary file shows as well. The progress callback doubles as a way into a running
 * copy: tests use it to stop the copy, swap a folder or lengthen the source between blocks.
 */
#include "device/StandardFileSystem.h"

#include "platform/Exceptions.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <utility>

namespace fs = std::filesystem;
using platform::FolderItem;

namespace {
// A mounted volume MYPOD beside a folder the device must never reach.
struct MountedPod {
    support::TempDir dir;
    fs::path root = dir / "MYPOD";
    fs::path out = dir / "out";
    // Members are built before the constructor body runs, so the file system is created while its
    // root folder does not exist yet. The member shares its name with the namespace alias, but a
    // name before :: is not looked up among variables, so fs::path and fs::create_directories keep
    // their meaning.
    StandardFileSystem fs{
        FolderItem(root), "IPod", "ipod_control:iTunes:", "ipod_control:", "ipod_control:Artwork:", "Photos:"};
    MountedPod()
    {
        // The disk says iPod_Control while the file system is given ipod_control, so lookups have
        // to ignore case even on a host that does not.
        fs::create_directories(root / "iPod_Control" / "iTunes");
        fs::create_directories(out);
        support::writeFile(dir / "outside" / "secret.txt", "secret");
    }
    std::string track(const std::string &name, std::size_t size)
    {
        std::string bytes(size, '\0');
        // The i / 251 term keeps blocks from being alike: i * 7 alone repeats every 256 bytes, so
        // byte 131072 would equal byte 0. With it, byte 0 is 0 and byte 131072 is 10 (522 modulo
        // 256), and a repeated or misplaced block shows.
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
    // One report is made for each block of 131072 bytes, with the running total: an empty file
    // gives none, an exact block gives one, and a single byte more gives a second report.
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
        // Road 0 is the pod's own output folder and is taken on every machine; road n uses entry n
        // - 1 of the list, hence the <= in the condition.
        for (std::size_t road = 0; road <= otherFileSystems.size(); ++road) {
            SCOPED_TRACE(std::to_string(c.size) + (road ? " across file systems" : ""));
            MountedPod pod;
            const std::string bytes = pod.track("ABCD.mp3", c.size);
            Calls calls;
            DeviceFileSystem::CopyControl control;
            control.progress = [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); };
            // The process id keeps parallel runs apart in the shared folder.
            const FolderItem target(road ? otherFileSystems[road - 1] / ("velistra-copy-" + std::to_string(::getpid()))
                                         : pod.out / "copy.mp3");
            auto copied = pod.fs.CopyFileFromDevice(pod.fs.iPodPathToFileSystemPath("iPod_Control:Music:F00:ABCD.mp3"),
                                                    target, control);
            EXPECT_TRUE(copied) << copied.error().describe();
            EXPECT_EQ(support::readFile(target.path()), bytes);
            EXPECT_EQ(calls, c.progress);
            // A target in /dev/shm lies outside the pod's temporary folder, so it must be removed
            // here; left behind, it would make the next case fail as an existing destination.
            fs::remove(target.path());
        }
    }
}

// The replace rule: a user's file under the name is replaced whole only when the caller says so.
TEST(StandardFileSystem, ReplacesAnExistingDestinationOnlyWhenTold)
{
    MountedPod pod;
    const std::string bytes = pod.track("ABCD.mp3", 1000);
    const FolderItem target(pod.out / "copy.mp3");
    // The old file is longer than the track, 5000 bytes against 1000, so writing over it without
    // cutting it short would leave a tail of x.
    support::writeFile(target.path(), std::string(5000, 'x'));

    // A default CopyControl does not replace.
    auto refused = pod.fs.CopyFileFromDevice("MYPOD:iPod_Control:Music:F00:ABCD.mp3", target, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, platform::Error::Code::Exists);
    EXPECT_EQ(support::readFile(target.path()), std::string(5000, 'x'));
    EXPECT_EQ(pod.entriesInOut(), 1u);

    DeviceFileSystem::CopyControl replace;
    replace.replace = DeviceFileSystem::CopyControl::Replace::Replace;
    ASSERT_TRUE(pod.fs.CopyFileFromDevice("MYPOD:iPod_Control:Music:F00:ABCD.mp3", target, replace));
    EXPECT_EQ(support::readFile(target.path()), bytes);
    EXPECT_EQ(pod.entriesInOut(), 1u);
}

TEST(StandardFileSystem, FailedOrStoppedCopyLeavesNoFileAndKeepsTheOldOne)
{
    MountedPod pod;
    // Three blocks leave work to do after the first one, which both the write failure and the stop
    // depend on.
    pod.track("ABCD.mp3", 3 * 131072);
    const std::string path = "MYPOD:iPod_Control:Music:F00:ABCD.mp3";
    DeviceFileSystem::CopyControl replace;
    replace.replace = DeviceFileSystem::CopyControl::Replace::Replace;

    // A write that fails in the second block: the file-size limit makes write() return EFBIG.
    {
        // The second block covers bytes 131072 to 262144, so a limit of 200000 lets the first
        // block through and cuts the second short.
        support::FileSizeLimit limit(200000);
        auto failed = pod.fs.CopyFileFromDevice(path, FolderItem(pod.out / "new.mp3"), replace);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().code, platform::Error::Code::Io);
    }
    EXPECT_EQ(pod.entriesInOut(), 0u);

    // The user stops after the first block; the user's file under the name stays as it was.
    support::writeFile(pod.out / "kept.mp3", "the user's own file");
    std::atomic<bool> stop{false};
    int blocks = 0;
    replace.stop = &stop;
    replace.progress = [&](std::uint64_t, std::uint64_t) {
        ++blocks;
        stop = true;
    };
    auto stopped = pod.fs.CopyFileFromDevice(path, FolderItem(pod.out / "kept.mp3"), replace);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().code, platform::Error::Code::Stopped);
    // A single report shows that the flag is looked at again before another block is delivered.
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(support::readFile(pod.out / "kept.mp3"), "the user's own file");
    EXPECT_EQ(pod.entriesInOut(), 1u);

    // A destination folder that is not there.
    auto noFolder = pod.fs.CopyFileFromDevice(path, FolderItem(pod.out / "missing" / "x.mp3"), {});
    // The copy does not create the destination's folder; a missing one is a failure.
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().code, platform::Error::Code::Io);
}

TEST(StandardFileSystem, HostileDevicePathsReadNothingOutsideTheVolume)
{
    MountedPod pod;
    pod.track("ABCD.mp3", 10);
    // One link stands in for the file itself and the other for a folder on the way, so both the
    // last step and the middle steps of a path are tried.
    fs::create_symlink(pod.dir / "outside" / "secret.txt", pod.root / "iPod_Control" / "Music" / "F00" / "LINK.mp3");
    fs::create_symlink(pod.dir / "outside", pod.root / "iPod_Control" / "Outside");
    const std::string secretFromRoot = "iPod_Control:..:..:outside:secret.txt";
    // The paths try parent steps at the start and further in, empty components, a slash inside a
    // component, and both links.
    for (const std::string &devicePath :
         {secretFromRoot, std::string("iPod_Control:..:..:etc:passwd"), std::string("::x"), std::string("a/b"),
          std::string("iPod_Control::Music:F00:ABCD.mp3"), std::string("iPod_Control:Music:F00:LINK.mp3"),
          std::string("iPod_Control:Outside:secret.txt"), std::string("..:outside:secret.txt")}) {
        SCOPED_TRACE(devicePath);
        const std::string path = pod.fs.iPodPathToFileSystemPath(devicePath);
        EXPECT_FALSE(pod.fs.CopyFileFromDevice(path, FolderItem(pod.out / "stolen"), {}));
        EXPECT_EQ(pod.entriesInOut(), 0u);
        auto length = pod.fs.GetFileLength(path);
        // A length may be refused or given here, but 6 would mean the secret was reached. The
        // volume's own track has 10 bytes, so the two cannot be confused.
        if (length) {
            EXPECT_NE(length.value(), 6u); // the secret's length
        }
    }
}

// A folder on the way swapped for a link to elsewhere after the path was checked: the copy
// resolves again and refuses; swapped while the copy runs, the rest still comes from the file
// that was opened, since the copy reads through its descriptor alone.
TEST(StandardFileSystem, FolderSwappedForALinkCannotRedirectTheRead)
{
    MountedPod pod;
    const std::string bytes = pod.track("ABCD.mp3", 3 * 131072);
    const fs::path music = pod.root / "iPod_Control" / "Music";
    // The decoy has the same name and length as the track, so only its content can tell which file
    // was read.
    support::writeFile(pod.dir / "outside" / "F00" / "ABCD.mp3", std::string(3 * 131072, 's'));
    const std::string path = "MYPOD:iPod_Control:Music:F00:ABCD.mp3";
    // Renaming moves the folder but leaves its files as they are, so a descriptor opened earlier
    // still reads the real track while the old name leads to the decoy.
    const auto swapForLink = [&] {
        fs::rename(music / "F00", music / "F00.old");
        fs::create_symlink(pod.dir / "outside" / "F00", music / "F00");
    };

    ASSERT_TRUE(pod.fs.FileExists(path).value());
    // The path was good a moment ago; the copy must not rely on that earlier answer.
    swapForLink();
    auto refused = pod.fs.CopyFileFromDevice(path, FolderItem(pod.out / "after-check.mp3"), {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, platform::Error::Code::Refused);
    EXPECT_EQ(pod.entriesInOut(), 0u);

    // remove deletes the link and not the folder it points to. It has to go first, because the
    // real folder cannot be renamed onto a link.
    fs::remove(music / "F00");
    fs::rename(music / "F00.old", music / "F00");
    DeviceFileSystem::CopyControl control;
    bool swapped = false;
    control.progress = [&](std::uint64_t, std::uint64_t) {
        // exchange returns the old value, so the swap happens at the first of the three reports
        // only. A second swap would try to rename the link onto the existing F00.old folder and
        // throw.
        if (!std::exchange(swapped, true))
            swapForLink();
    };
    ASSERT_TRUE(pod.fs.CopyFileFromDevice(path, FolderItem(pod.out / "during.mp3"), control));
    EXPECT_TRUE(swapped);
    EXPECT_EQ(support::readFile(pod.out / "during.mp3"), bytes);
}

// A file that grows while it is read (another program writing it, a device that keeps sending)
// is not passed off as the track: the copy is of the length the file had when it was opened, as
// a handheld's is, and the user's file under the name stays.
TEST(StandardFileSystem, AFileThatGrowsWhileReadIsNotPlaced)
{
    MountedPod pod;
    // Two blocks, so the file grows after the first report while the copy still has a block to
    // read.
    pod.track("ABCD.mp3", 2 * StandardFileSystem::kBlockSize);
    support::writeFile(pod.out / "kept.mp3", "the user's own file");
    DeviceFileSystem::CopyControl control;
    control.replace = DeviceFileSystem::CopyControl::Replace::Replace;
    bool grown = false;
    control.progress = [&](std::uint64_t, std::uint64_t) {
        if (!std::exchange(grown, true)) {
            // Append mode keeps the existing bytes and puts 1000 more after them. The stream
            // closes at the end of this scope, so the longer file is on disk before the copy goes
            // on.
            std::ofstream more(pod.root / "iPod_Control" / "Music" / "F00" / "ABCD.mp3", std::ios::app);
            more << std::string(1000, 'm');
        }
    };
    auto copied =
        pod.fs.CopyFileFromDevice("MYPOD:iPod_Control:Music:F00:ABCD.mp3", FolderItem(pod.out / "kept.mp3"), control);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().code, platform::Error::Code::Io) << copied.error().describe();
    // Permission to replace takes effect only for a complete copy; a failed one leaves the old
    // file alone.
    EXPECT_EQ(support::readFile(pod.out / "kept.mp3"), "the user's own file");
    EXPECT_EQ(pod.entriesInOut(), 1u);
}

TEST(StandardFileSystem, MissingFolderIsAnErrorWhileAMissingFileIsFalse)
{
    MountedPod pod;
    support::writeFile(pod.root / "iPod_Control" / "iTunes" / "iTunesDB", "1234");
    EXPECT_TRUE(pod.fs.FileExists(pod.fs.CombinePath(pod.fs.iTunesFolderPath(), "iTunesDB")).value());
    // Folder and file names both match in any case: the file on disk is
    // iPod_Control/iTunes/iTunesDB.
    EXPECT_EQ(pod.fs.GetFileLength("MYPOD:ipod_control:itunes:ITUNESDB").value(), 4u);
    EXPECT_FALSE(pod.fs.FileExists(pod.fs.CombinePath(pod.fs.iTunesFolderPath(), "iTunesCDB")).value());
    EXPECT_EQ(pod.fs.FileExists("MYPOD:ipod_control:Nowhere:iTunesDB").error().code, platform::Error::Code::NotFound);
    EXPECT_EQ(pod.fs.GetFileLength("MYPOD:ipod_control:Nowhere:iTunesDB").error().code,
              platform::Error::Code::NotFound);
    EXPECT_EQ(pod.fs.DeviceName(), "MYPOD");

    fs::remove_all(pod.root);
    // With the volume gone, a path that was found before becomes an error and not a plain false.
    // DeviceName returns a bare string and has no error to give, so it throws.
    EXPECT_EQ(pod.fs.FileExists("MYPOD:ipod_control:iTunes:iTunesDB").error().code, platform::Error::Code::NotFound);
    EXPECT_THROW(pod.fs.DeviceName(), platform::NilObjectException);
}

TEST(StandardFileSystem, AVolumeIsAnIPodWhenItHoldsAControlFolderInAnyCase)
{
    support::TempDir dir;
    fs::create_directories(dir / "A" / "IPOD_CONTROL");
    fs::create_directories(dir / "B" / "Music");
    // Each refused volume fails differently: B has no control folder, C has a file of that name, D
    // has a link to a real folder, and the last one does not exist.
    support::writeFile(dir / "C" / "iPod_Control", "a file, not a folder");
    fs::create_directories(dir / "D");
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink(dir / "elsewhere", dir / "D" / "iPod_Control");
    EXPECT_TRUE(IsiPodVolume(FolderItem(dir / "A")));
    for (const char *name : {"B", "C", "D", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsiPodVolume(FolderItem(dir / name)));
    }

    // The prototype is built without a volume and carries only the folder names. GetDeviceByDrive
    // uses it to make a file system for a given folder, or returns null when that folder is not an
    // iPod.
    const StandardFileSystem prototype("IPod",
                                       "ipod_control:iTunes:", "ipod_control:", "ipod_control:Artwork:", "Photos:");
    auto found = prototype.GetDeviceByDrive(FolderItem(dir / "A"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->DriveLetter, "A");
    // The path is built from the prototype's spelling, not from the IPOD_CONTROL found on disk.
    EXPECT_EQ(found->iTunesFolderPath(), "A:ipod_control:iTunes:");
    EXPECT_EQ(prototype.GetDeviceByDrive(FolderItem(dir / "B")), nullptr);
}
