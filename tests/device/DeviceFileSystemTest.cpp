/*
 * Checks the path rules that DeviceFileSystem gives its subclasses: joining two parts, locating
 * the iTunes folder and photo database, and translating a track's colon path. A stub with inert
 * file operations is built with ':' or '/', and DriveLetter is set afterwards, since the derived
 * paths read it when they are asked for.
 */
#include "devicefs/DeviceFileSystem.h"

#include <gtest/gtest.h>

namespace {
// The smallest concrete file system: only the path rules of the base are under test.
class PathOnly : public DeviceFileSystem {
public:
    // The separator also picks the folder spelling: ':' gives ipod_control:iTunes: and '/' gives
    // iTunes_Control/iTunes/.
    explicit PathOnly(char sep)
        : DeviceFileSystem(sep, "IPod", sep == ':' ? "ipod_control:iTunes:" : "iTunes_Control/iTunes/",
                           "ipod_control:", "ipod_control:Artwork:", sep == ':' ? "Photos:" : "Photos/")
    {
    }
    platform::Result<void> CopyFileFromDevice(const std::string &, const platform::FolderItem &,
                                              const CopyControl &) const override
    {
        return {};
    }
    platform::Result<bool> FileExists(const std::string &) const override { return false; }
    platform::Result<std::uint64_t> GetFileLength(const std::string &) const override { return std::uint64_t{0}; }
    std::string DeviceName() const override { return DriveLetter; }
    std::shared_ptr<IDeviceInfo> QueryDeviceInfo(iPod &) override { return nullptr; }
};
} // namespace

TEST(DeviceFileSystem, CombinePathPutsExactlyOneSeparatorAtTheJoint)
{
    PathOnly fs(':');
    // A separator on both sides loses one, a separator on neither side gains one, and two empty
    // parts still give a lone separator.
    const struct {
        const char *first, *second, *out;
    } cases[] = {{"MYPOD:ipod_control:iTunes:", "iTunesDB", "MYPOD:ipod_control:iTunes:iTunesDB"},
                 {"a:", ":b", "a:b"},
                 {"a", "b", "a:b"},
                 {"", "", ":"},
                 {"", ":x", ":x"},
                 {"a:", "b", "a:b"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        EXPECT_EQ(fs.CombinePath(c.first, c.second), c.out);
    }
}

TEST(DeviceFileSystem, DerivedPathsOnBothKindsOfDevice)
{
    PathOnly volume(':');
    volume.DriveLetter = "MYPOD";
    EXPECT_EQ(volume.iTunesFolderPath(), "MYPOD:ipod_control:iTunes:");
    EXPECT_EQ(volume.iPodPathToFileSystemPath("iPod_Control:Music:F00:ABCD.mp3"),
              "MYPOD:iPod_Control:Music:F00:ABCD.mp3");
    EXPECT_EQ(volume.PhotoDBPath(), "MYPOD:Photos:Photo Database");

    PathOnly handheld('/');
    handheld.DriveLetter = "/";
    // A separator follows the drive letter even when that is itself a slash, so the path begins
    // with two.
    EXPECT_EQ(handheld.iTunesFolderPath(), "//iTunes_Control/iTunes/");
    // Colons in the track's path become the device's separator; the case of the names is kept.
    EXPECT_EQ(handheld.iPodPathToFileSystemPath("iPod_Control:Music:F00:ABCD.mp3"),
              "//iPod_Control/Music/F00/ABCD.mp3");
}
