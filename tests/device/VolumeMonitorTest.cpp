/*
 * Checks volume detection in two ways: by parsing mount table text and by watching a real folder.
 * The first test scans two snapshots of the table and diffs the resulting lists, so it needs no
 * real mounts. The second starts a monitor on a temporary folder, changes that folder, and waits
 * for each event before making the next change, because the events are checked by position.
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
// The text holds a backslash followed by 040, the mount table's octal escape for a space, so the
// scan has to return "My Pod".
const char *kBefore = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                      "29 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                      "80 29 8:17 / /media/tester/OLDPOD rw,nosuid - vfat /dev/sdb1 rw\n"
                      "81 29 8:33 / /media/tester/My\\040Pod rw,nosuid - vfat /dev/sdc1 rw\n";
// Only NEWPOD counts as added: NOTAVOLUME sits two levels below its root, and /mnt/backup is under
// none of the roots given to the scan.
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

    const auto diff = platform::diffVolumes(before, after);
    EXPECT_EQ(diff.removed, (std::vector<Volume>{{"OLDPOD", "/media/tester/OLDPOD"}}));
    EXPECT_EQ(diff.added, (std::vector<Volume>{{"NEWPOD", "/run/media/tester/NEWPOD"}}));

    const auto none = platform::diffVolumes(after, after);
    EXPECT_TRUE(none.added.empty());
    EXPECT_TRUE(none.removed.empty());
}

TEST(VolumeMonitor, FolderVolumesComeAndGoOnTheGuiThread)
{
    support::TempDir dir;
    const fs::path watched = dir / "volumes";
    fs::create_directories(watched / "FIRST");
    support::writeFile(watched / "plain-file", "not a volume");
    fs::create_directories(watched / ".staging");

    VolumeMonitor::Options options;
    options.volumeFolders = {watched};
    VolumeMonitor monitor(options);
    std::vector<VolumeEvent> events;
    bool offGuiThread = false;
    const auto now = monitor.start([&](const VolumeEvent &e) {
        // Latches, so a single callback on another thread still fails the check at the end.
        offGuiThread = offGuiThread || !ui::isGuiThread();
        events.push_back(e);
    });
    // FIRST is returned by start and not sent as an event, so the counts below begin with SECOND.
    // The plain file and the dot folder are left out.
    EXPECT_EQ(now, (std::vector<Volume>{{"FIRST", watched / "FIRST"}}));

    // Built outside the watched folder and renamed in, so SECOND appears there in one step with
    // its contents complete.
    fs::create_directories(dir / "SECOND" / "iPod_Control");
    fs::rename(dir / "SECOND", watched / "SECOND");
    ASSERT_TRUE(support::waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0].kind, VolumeEvent::Kind::Mounted);
    EXPECT_EQ(events[0].volume, (Volume{"SECOND", watched / "SECOND"}));

    fs::remove_all(watched / "FIRST");
    ASSERT_TRUE(support::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1].kind, VolumeEvent::Kind::Unmounted);
    EXPECT_EQ(events[1].volume.root, watched / "FIRST");
    EXPECT_FALSE(offGuiThread);
    monitor.stop();
}
