// What a copy run does with hostile device data and with faults on the way: nothing is read
// outside the volume, nothing is written outside the destination, no partial file is left and
// no user file is overwritten, and every failure is counted.

#include "CopyFixture.h"

#include "copy/DeviceCopier.h"
#include "copy/iPodFileExporter.h"
#include "device/SimulatedHandhelds.h"
#include "device/iPhone.h"
#include "devicedb/Track.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchVolume.h"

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

// A device that keeps sending: a track's file is read only up to the size the database gives it,
// with a small margin, whatever the file system says it holds.
TEST(CopyFaults, AFileLongerThanItsDatabaseSizeIsNotCopied)
{
    const TestTrack grown{1, "Grown", "A", "B", ":iPod_Control:Music:F00:T1.mp3", "ten bytes!"};
    const TestTrack near{2, "Near", "A", "B", ":iPod_Control:Music:F00:T2.mp3", std::string(4096, 'n')};
    TestDevice device({grown, near}, {});
    support::writeFile(device.fileOf(grown), std::string(8 << 20, 'g'));
    support::writeFile(device.fileOf(near), std::string(4096 + 1000, 'n')); // within the margin
    support::TempDir out;
    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.allTracks());
    const auto result = exporter.PerformCopy(FolderItem(out.path()), "[Artist]:[Album]:[Title]", nullptr,
                                             FilenameCollisionBehavior::Skip);
    EXPECT_EQ(result->ToString(), "Copied 1 file with 1 error");
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"A/", "A/B/", "A/B/Near.mp3"}));
    EXPECT_EQ(iPodFileExporter::LongestFileFor(10), 10u + (1u << 20));
}

// A full destination ends the run at the first refused write and says so; the tracks after it
// are not tried, and the file that did not fit leaves nothing behind.
TEST(CopyFaults, AFullDestinationEndsTheRunAndSaysSo)
{
    support::TempDir dir;
    std::string whyNot;
    const auto stick =
        support::ScratchVolume::make(support::ScratchVolume::Kind::Exfat, dir.path(), dir / "STICK", "STICK", whyNot);
    if (!stick)
        GTEST_SKIP() << whyNot;
    std::vector<TestTrack> tracks;
    for (std::int32_t id = 1; id <= 4; ++id)
        tracks.push_back({id, "T" + std::to_string(id), "A", "B",
                          ":iPod_Control:Music:F00:T" + std::to_string(id) + ".mp3", std::string(24 << 20, 'x')});
    TestDevice device(tracks, {}, dir.path());
    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.allTracks());
    int started = 0;
    exporter.ProgressEvent = [&](const Track &) { ++started; };
    const auto result = exporter.PerformCopy(FolderItem(stick->root()), "[Artist]:[Album]:[Title]", nullptr,
                                             FilenameCollisionBehavior::Skip);
    EXPECT_EQ(result->ToString(), "Copied 2 files with 1 error");
    EXPECT_EQ(started, 3);
    EXPECT_EQ(result->EndReason, "The copy stopped because there is no space left on the disk of \u201C" +
                                     stick->root().string() + "\u201D.");
    EXPECT_EQ(listing(stick->root()), (std::vector<std::string>{"A/", "A/B/", "A/B/T1.mp3", "A/B/T2.mp3"}));
}

namespace {

// The demo iPhone on the simulated backend, opened, with faults for its AFC calls.
struct HungHandheld {
    SimulatedHandhelds handhelds;
    fs::path folder;
    std::shared_ptr<iPod> device;

    // faults take effect once the device is open (the database has been read).
    explicit HungHandheld(const std::string &faults)
    {
        folder = handhelds.plugDemo("HUNG");
        auto phone = std::make_shared<iPhone>("HUNG", iPhone::FileSystemAccess::Standard);
        EXPECT_TRUE(phone->ConnectToDevice().ok());
        auto opened = phone->ConvertToiPod(FolderItem(handhelds.dir / "data"));
        EXPECT_TRUE(opened.ok()) << opened.error().describe();
        if (opened)
            device = opened.value();
        support::writeFile(folder / "faults.ini", faults);
    }
    // Lets the hung call go on, and waits until the copy given up on has ended.
    ~HungHandheld()
    {
        fs::remove(folder / "faults.ini");
        support::waitUntil([] { return DeviceCopier::abandonedCopies() == 0; }, std::chrono::seconds(30));
    }
};

} // namespace

// A handheld that stops answering mid-copy: the run waits once, for the answer limit, then ends
// with words that name the device, and does not try the tracks after it.
TEST(CopyFaults, AHandheldThatStopsAnsweringEndsTheRunWithItsName)
{
    // The first read of the first track never returns.
    HungHandheld hung("AFCFileRefRead = hang\n");
    ASSERT_TRUE(hung.device);
    support::TempDir out;
    iPodFileExporter exporter(hung.device);
    exporter.SetTracksToCopy(hung.device->Tracks()->ReturnAllTracks());
    exporter.DeviceAnswerLimit = std::chrono::seconds(1);
    int started = 0;
    exporter.ProgressEvent = [&](const Track &) { ++started; };
    auto run = std::async(std::launch::async, [&] {
        return exporter.PerformCopy(FolderItem(out.path()), "[Artist]:[Album]:[Title]", nullptr,
                                    FilenameCollisionBehavior::Skip);
    });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the run waited on";
    const auto result = run.get();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(result->ToString(), "No files were copied with 1 error");
    EXPECT_EQ(result->EndReason, "The copy stopped because \u201CDemo iPhone\u201D stopped answering.");
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{});
}

// Stop ends a run whose device read does not return, within moments, not when the read does.
TEST(CopyFaults, StopEndsARunWhoseReadDoesNotReturn)
{
    HungHandheld hung("AFCFileRefRead = hang\n");
    ASSERT_TRUE(hung.device);
    support::TempDir out;
    iPodFileExporter exporter(hung.device);
    exporter.SetTracksToCopy(hung.device->Tracks()->ReturnAllTracks());
    auto run = std::async(std::launch::async, [&] {
        return exporter.PerformCopy(FolderItem(out.path()), "[Artist]:[Album]:[Title]", nullptr,
                                    FilenameCollisionBehavior::Skip);
    });
    // The first track's first read hangs; the answer limit (30 s) is far off.
    ASSERT_FALSE(run.wait_for(std::chrono::milliseconds(1500)) == std::future_status::ready);
    exporter.StopCopying();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(2)), std::future_status::ready) << "Stop waited for the read";
    const auto result = run.get();
    EXPECT_EQ(result->ToString(), "No files were copied");
    EXPECT_EQ(result->EndReason, "");
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{});
}
