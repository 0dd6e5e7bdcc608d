// What a copy run does with hostile device data and with faults on the way: nothing is read
// outside the volume, nothing is written outside the destination, no partial file is left and
// no user file is overwritten, and every failure is counted.

#include "CopyFixture.h"

#include "copy/iPodFileExporter.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace fs = std::filesystem;
using copytest::listing;
using copytest::TestDevice;
using copytest::TestTrack;
using platform::FolderItem;

TEST(CopyFaults, HostilePathsStayInsideVolumeAndDestination)
{
    support::TempDir root;
    support::writeFile(root / "secret.mp3", std::string("not the device's"));
    fs::create_directories(root / "elsewhere");
    const std::vector<TestTrack> tracks = {
        {1, "Escape", "A", "B", ":iPod_Control:..:..:secret.mp3", ""},
        {2, "Linked", "A", "B", ":iPod_Control:Music:F00:link.mp3", ""},
        {3, "Redirected", "Linked Folder", "B", ":iPod_Control:Music:F00:T3.mp3", "three"},
        {4, "Fine", "A", "B", ":iPod_Control:Music:F00:T4.mp3", "four"},
        {5, "Filed", "File In The Way", "B", ":iPod_Control:Music:F00:T5.mp3", "five"},
    };
    TestDevice device(tracks, {}, root.path());
    fs::create_symlink(root / "secret.mp3", device.volume / "iPod_Control/Music/F00/link.mp3");

    const fs::path destination = root / "out";
    fs::create_directories(destination);
    fs::create_directory_symlink(root / "elsewhere", destination / "Linked Folder");
    support::writeFile(destination / "File In The Way", std::string("the user's own"));

    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.allTracks());
    const auto result = exporter.PerformCopy(FolderItem(destination), "[Artist]:[Album]:[Title]", nullptr,
                                             FilenameCollisionBehavior::Rename);
    EXPECT_EQ(result->ToString(), "Copied 1 file with 4 errors");
    EXPECT_EQ(listing(destination),
              (std::vector<std::string>{"A/", "A/B/", "A/B/Fine.mp3", "File In The Way", "Linked Folder"}));
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
    EXPECT_EQ(support::readFile(destination / "File In The Way"), "the user's own");
    EXPECT_EQ(support::readFile(root / "secret.mp3"), "not the device's");
}

// A disk that fills up mid-file leaves neither a partial copy nor the folders made for it.
TEST(CopyFaults, FullDiskLeavesNoPartialFile)
{
    const std::string big(1 << 20, 'b');
    TestDevice device({{1, "Big", "A", "B", ":iPod_Control:Music:F00:T1.mp3", big},
                       {2, "Small", "C", "D", ":iPod_Control:Music:F00:T2.mp3", "small"}},
                      {});
    support::TempDir out;
    support::writeFile(out / "keep.txt", std::string("the user's own"));
    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.allTracks());
    std::shared_ptr<iPodFileExporterResult> result;
    {
        support::FileSizeLimit limit(64 * 1024);
        result = exporter.PerformCopy(FolderItem(out.path()), "[Artist]:[Album]:[Title]", nullptr,
                                      FilenameCollisionBehavior::Skip);
    }
    EXPECT_EQ(result->ToString(), "Copied 1 file with 1 error");
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"C/", "C/D/", "C/D/Small.mp3", "keep.txt"}));
    EXPECT_EQ(support::readFile(out / "keep.txt"), "the user's own");
}

// Stop pressed on another thread while a file is half copied: the copy is abandoned, leaves
// nothing behind, and a stop is no failure.
TEST(CopyFaults, StopMidFileLeavesNothing)
{
    TestDevice device({{1, "Big", "A", "B", ":iPod_Control:Music:F00:T1.mp3", std::string(4 << 20, 'b')},
                       {2, "Next", "A", "B", ":iPod_Control:Music:F00:T2.mp3", "next"}},
                      {});
    support::TempDir out;
    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.allTracks());
    std::promise<void> halfway, stopped;
    device.fileSystem->afterFirstBlock = [&](const std::string &) {
        halfway.set_value();
        stopped.get_future().wait();
    };
    std::shared_ptr<iPodFileExporterResult> result;
    std::thread worker([&] {
        result = exporter.PerformCopy(FolderItem(out.path()), "[Artist]:[Album]:[Title]", nullptr,
                                      FilenameCollisionBehavior::Skip);
    });
    halfway.get_future().wait();
    exporter.StopCopying();
    stopped.set_value();
    worker.join();
    EXPECT_EQ(result->ToString(), "No files were copied");
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{});
}

// A device file that shrinks while it is copied (a device going away) is a failed copy, not a
// short file under the track's name.
TEST(CopyFaults, DeviceFileShrinkingMidCopyFails)
{
    const TestTrack big{1, "Big", "A", "B", ":iPod_Control:Music:F00:T1.mp3", std::string(4 << 20, 'b')};
    TestDevice device({big, {2, "Next", "A", "B", ":iPod_Control:Music:F00:T2.mp3", "next"}}, {});
    device.fileSystem->afterFirstBlock = [&](const std::string &) { fs::resize_file(device.fileOf(big), 1000); };
    support::TempDir out;
    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.allTracks());
    const auto result = exporter.PerformCopy(FolderItem(out.path()), "[Artist]:[Album]:[Title]", nullptr,
                                             FilenameCollisionBehavior::Skip);
    EXPECT_EQ(result->ToString(), "Copied 1 file with 1 error");
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"A/", "A/B/", "A/B/Next.mp3"}));
}

// A file that appears under the track's name while the track is being copied is the user's: it
// stays, and the copy takes the next free name as at any clash.
TEST(CopyFaults, NameTakenDuringTheCopyIsAClash)
{
    TestDevice device({{1, "Big", "A", "B", ":iPod_Control:Music:F00:T1.mp3", std::string(1 << 20, 'b')}}, {});
    support::TempDir out;
    device.fileSystem->afterFirstBlock = [&](const std::string &) {
        support::writeFile(out / "A/B/Big.mp3", std::string("saved meanwhile"));
    };
    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.allTracks());
    const auto result = exporter.PerformCopy(FolderItem(out.path()), "[Artist]:[Album]:[Title]", nullptr,
                                             FilenameCollisionBehavior::Rename);
    EXPECT_EQ(result->ToString(), "Copied 1 file");
    EXPECT_EQ(support::readFile(out / "A/B/Big.mp3"), "saved meanwhile");
    EXPECT_EQ(support::readFile(out / "A/B/Big1.mp3"), std::string(1 << 20, 'b'));
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"A/", "A/B/", "A/B/Big.mp3", "A/B/Big1.mp3"}));
}

// Only the folders this run made and left empty go; the user's empty folders and the
// destination the user chose stay.
TEST(CopyFaults, RemovesOnlyTheEmptyFoldersItMade)
{
    TestDevice device({{1, "Gone", "A", "B", ":iPod_Control:Music:F00:T1.mp3", ""}}, {});
    support::TempDir out;
    fs::create_directories(out / "A");
    fs::create_directories(out / "X");
    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.allTracks());
    const auto result = exporter.PerformCopy(FolderItem(out.path()), "[Artist]:[Album]:[Title]", nullptr,
                                             FilenameCollisionBehavior::Skip);
    EXPECT_EQ(result->ToString(), "No files were copied with 1 error");
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"A/", "X/"}));
}
