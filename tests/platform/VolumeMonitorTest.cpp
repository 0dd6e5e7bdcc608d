/*
 * Tests both ways of finding volumes: reading a mount table and watching folders whose subfolders
 * each stand for a volume. The mount tests feed invented tables to VolumeMonitor::scan, and
 * diffVolumes compares two such results. The folder tests run a live monitor: start returns what
 * is already there, and later changes arrive as events. Those events are delivered on the GUI
 * thread, so the tests must keep processing events through support::waitUntil to receive them.
 */
#include "platform/VolumeMonitor.h"

#include "platform/Ui.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using platform::Volume;
using platform::VolumeEvent;
using platform::VolumeMonitor;

namespace {
// The fifth field is the mount point and the field after the lone dash is the file system type. A
// space inside a path is written as the octal escape \040, so the last line means "My Pod".
const char *kBefore = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                      "29 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                      "80 29 8:17 / /media/tester/OLDPOD rw,nosuid - vfat /dev/sdb1 rw\n"
                      "81 29 8:33 / /media/tester/My\\040Pod rw,nosuid - vfat /dev/sdc1 rw\n";
// Against the first table OLDPOD is gone and NEWPOD is new. The last two lines must not count:
// NOTAVOLUME lies two levels below its root, and /mnt/backup lies under none of the roots used by
// scanText.
const char *kAfter = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                     "29 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                     "81 29 8:33 / /media/tester/My\\040Pod rw,nosuid - vfat /dev/sdc1 rw\n"
                     "90 29 8:49 / /run/media/tester/NEWPOD rw,nosuid - vfat /dev/sdd1 rw\n"
                     "91 29 8:50 / /media/tester/deeper/NOTAVOLUME rw - vfat /dev/sdd2 rw\n"
                     "92 29 8:51 / /mnt/backup rw - ext4 /dev/sde1 rw\n";

std::vector<Volume> scanText(const support::TempDir &dir, const char *mountInfo)
{
    support::writeFile(dir / "mountinfo", mountInfo);
    VolumeMonitor::Options options;
    options.mountInfo = dir / "mountinfo";
    options.removableRoots = {"/media/tester", "/run/media/tester", "/Volumes"};
    return VolumeMonitor::scan(options);
}
} // namespace

TEST(VolumeMonitor, MountInfoDiffGivesExactlyTheAddedAndRemovedMounts)
{
    support::TempDir dir;
    const auto before = scanText(dir, kBefore);
    const auto after = scanText(dir, kAfter);
    EXPECT_EQ(before, (std::vector<Volume>{{"OLDPOD", "/media/tester/OLDPOD"}, {"My Pod", "/media/tester/My Pod"}}));

    // My Pod is in both scans, so it must appear in neither list; a volume that stays mounted is
    // no event.
    const auto diff = platform::diffVolumes(before, after);
    EXPECT_EQ(diff.removed, (std::vector<Volume>{{"OLDPOD", "/media/tester/OLDPOD"}}));
    EXPECT_EQ(diff.added, (std::vector<Volume>{{"NEWPOD", "/run/media/tester/NEWPOD"}}));

    const auto none = platform::diffVolumes(after, after);
    EXPECT_TRUE(none.added.empty());
    EXPECT_TRUE(none.removed.empty());
}

// fstab puts an iPod directly under /media or /mnt; the system's own mounts there (a tmpfs, an
// automount point) and a mount at one of the roots themselves are no volumes.
TEST(VolumeMonitor, MountsUnderMediaAndMntCountButNotTheSystemsOwn)
{
    support::TempDir dir;
    // Each line tests one rule: /mnt is itself a root, wslg and net are left out for their types
    // tmpfs and autofs, and fuseblk counts like vfat. /media/tester lies directly under /media but
    // is a root too, so it is no volume, while THIRD below it is.
    support::writeFile(dir / "mountinfo", "29 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                                          "30 29 0:5 / /mnt rw - ext4 /dev/sda2 rw\n"
                                          "80 29 8:17 / /mnt/ipod rw,nosuid shared:9 - vfat /dev/sdb1 rw\n"
                                          "81 29 8:33 / /media/POD\\040TWO rw - fuseblk /dev/sdc1 rw\n"
                                          "82 29 0:40 / /mnt/wslg rw - tmpfs none rw\n"
                                          "83 29 0:41 / /mnt/net rw - autofs systemd-1 rw\n"
                                          "84 29 0:42 / /media/tester rw - ext4 /dev/sdd1 rw\n"
                                          "85 84 8:49 / /media/tester/THIRD rw - vfat /dev/sde1 rw\n");
    VolumeMonitor::Options options;
    options.mountInfo = dir / "mountinfo";
    options.removableRoots = {"/media/tester", "/media", "/mnt"};
    // Comparing whole vectors also fixes the order, here that of the mount lines, and shows that
    // nested roots do not list THIRD twice.
    EXPECT_EQ(
        VolumeMonitor::scan(options),
        (std::vector<Volume>{{"ipod", "/mnt/ipod"}, {"POD TWO", "/media/POD TWO"}, {"THIRD", "/media/tester/THIRD"}}));
}

// The watched folder missing at start, removed, then made again: each time its volumes are
// seen (the watch used to die with the folder, and the monitor went blind for good).
TEST(VolumeMonitor, AFolderMadeLaterOrMadeAgainIsWatched)
{
    support::TempDir dir;
    // The parent is missing as well, so the monitor has to notice two levels being made before
    // there is a folder to watch.
    const fs::path watched = dir / "later" / "volumes";
    VolumeMonitor::Options options;
    options.volumeFolders = {watched};
    VolumeMonitor monitor(options);
    std::vector<VolumeEvent> events;
    // A missing folder is no failure: start returns an empty list and the monitor goes on waiting
    // for it.
    EXPECT_TRUE(monitor.start([&](const VolumeEvent &e) { events.push_back(e); }).empty());

    fs::create_directories(watched);
    // FIRST is made before any event is processed, so it may exist by the time the monitor reaches
    // the new folder; it must be found there even if its creation was not seen.
    fs::create_directory(watched / "FIRST");
    ASSERT_TRUE(support::waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0].kind, VolumeEvent::Kind::Mounted);
    EXPECT_EQ(events[0].volume, (Volume{"FIRST", watched / "FIRST"}));

    // Removing the parent takes the watched folder and its volume together, and still has to give
    // exactly one Unmounted event.
    fs::remove_all(dir / "later");
    ASSERT_TRUE(support::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1].kind, VolumeEvent::Kind::Unmounted);

    fs::create_directories(watched);
    fs::create_directory(watched / "SECOND");
    ASSERT_TRUE(support::waitUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events[2].volume, (Volume{"SECOND", watched / "SECOND"}));
    // A removal inside the remade folder shows that it is being watched again and was not merely
    // looked through once.
    fs::remove(watched / "SECOND");
    ASSERT_TRUE(support::waitUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events[3].kind, VolumeEvent::Kind::Unmounted);
    // The callback writes to events, which is declared after the monitor and so destroyed before
    // it; stopping here comes while the vector still exists.
    monitor.stop();
}

TEST(VolumeMonitor, FolderVolumesComeAndGoOnTheGuiThread)
{
    support::TempDir dir;
    const fs::path watched = dir / "volumes";
    fs::create_directories(watched / "FIRST");
    // Only visible folders count as volumes: neither this file nor the dot folder below may show
    // up in the list from start or as an event.
    support::writeFile(watched / "plain-file", "not a volume");
    fs::create_directories(watched / ".staging");

    VolumeMonitor::Options options;
    options.volumeFolders = {watched};
    VolumeMonitor monitor(options);
    std::vector<VolumeEvent> events;
    bool offGuiThread = false;
    const auto now = monitor.start([&](const VolumeEvent &e) {
        offGuiThread = offGuiThread || !ui::isGuiThread();
        events.push_back(e);
    });
    // FIRST was there beforehand, so it is returned here and not reported as an event; the first
    // event below is SECOND.
    EXPECT_EQ(now, (std::vector<Volume>{{"FIRST", watched / "FIRST"}}));

    // The folder is filled elsewhere and then renamed into place, so it arrives by a move and not
    // by a creation; both have to be noticed.
    fs::create_directories(dir / "SECOND" / "iPod_Control");
    fs::rename(dir / "SECOND", watched / "SECOND");
    ASSERT_TRUE(support::waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0].kind, VolumeEvent::Kind::Mounted);
    EXPECT_EQ(events[0].volume, (Volume{"SECOND", watched / "SECOND"}));

    fs::remove_all(watched / "FIRST");
    ASSERT_TRUE(support::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1].kind, VolumeEvent::Kind::Unmounted);
    // The event still carries the root of a folder that no longer exists, so the receiver can tell
    // which volume went.
    EXPECT_EQ(events[1].volume.root, watched / "FIRST");
    EXPECT_FALSE(offGuiThread);
    monitor.stop();
}
