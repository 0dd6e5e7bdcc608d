// A real iPod formatted for Windows (FAT32) plugged in where removable media appear: the program
// hears it through the system's own mount table, opens it, and hears it go.
#include "device/MacVolumePlugAndPlay.h"
#include "device/iPod.h"
#include "device/iPodConnectionListener.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"

#include "demoipod/DemoIpod.h"
#include "platform/Settings.h"
#include "support/ScratchVolume.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <any>

namespace fs = std::filesystem;

namespace {
// What the device-selection page hears about one mount path (other volumes of the machine may
// come and go meanwhile).
struct Heard : core::IObserver {
    explicit Heard(std::string path) : path(std::move(path)) {}
    bool Notify(core::Subject &, const std::string &eventName, const std::any &value) override
    {
        const auto *item = std::any_cast<platform::FolderItem>(&value);
        if ((item ? item->absolutePath() : std::any_cast<std::string>(value)) == path)
            events.push_back(eventName);
        return false;
    }
    std::string path;
    std::vector<std::string> events;
};
} // namespace

TEST(PlugIn, Fat32IpodIsHeardOpenedAndHeardToGo)
{
    // The system's removable mounts only: no "Volumes" folders.
    auto sources = platform::VolumeMonitor::Options::fromSettings(platform::Settings::load("", {}));
    sources.volumeFolders.clear();
    if (sources.removableRoots.empty() || sources.removableRoots.front().parent_path() != "/media")
        GTEST_SKIP() << "no user name here, so no /media/<user> where removable media appear";
    const std::string label = "VP" + std::to_string(::getpid() % 1000000);
    const fs::path pluggedAt = sources.removableRoots.front() / label;

    // The demo iPod written onto a fresh FAT32 volume, then unplugged.
    support::TempDir dir;
    ASSERT_TRUE(demoipod::writeDemoIpod(dir / "demo").ok());
    std::string whyNot;
    auto volume =
        support::ScratchVolume::make(support::ScratchVolume::Kind::Fat32, dir.path(), dir / "staging", label, whyNot);
    if (!volume)
        GTEST_SKIP() << "no FAT32 volume can be mounted here: " << whyNot;
    // Byte by byte: FAT keeps no owners or modes, and this FUSE driver refuses to set them.
    for (const auto &entry : fs::recursive_directory_iterator(dir / "demo")) {
        const fs::path to = volume->root() / fs::relative(entry.path(), dir / "demo");
        if (entry.is_directory())
            fs::create_directory(to);
        else
            support::writeFile(to, support::readBytes(entry.path()));
    }
    ASSERT_TRUE(volume->unmount());

    MacVolumePlugAndPlay hub(sources);
    auto page = std::make_shared<Heard>(pluggedAt.string());
    auto listener = std::make_shared<iPodConnectionListener>();
    listener->AddObserver(page, "Connected");
    listener->AddObserver(page, "Disconnected");
    hub.AddObserver(listener, "Connected");
    hub.AddObserver(listener, "Disconnected");
    ASSERT_TRUE(page->events.empty());

    // Plugged in (read-only, as the program never writes to a device).
    ASSERT_TRUE(volume->mountAt(pluggedAt, true, whyNot)) << whyNot;
    ASSERT_TRUE(support::waitUntil([&] { return !page->events.empty(); }));
    EXPECT_EQ(page->events, std::vector<std::string>{"Connected"});

    {
        fs::create_directories(dir / "data");
        auto opened = iPod::CreateiPod(platform::FolderItem(pluggedAt), platform::FolderItem(dir / "data"));
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        const auto expected = demoipod::demoContents();
        const auto &tracks = opened.value()->Tracks()->ReturnAllTracks();
        ASSERT_EQ(tracks.size(), expected.tracks.size());
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            SCOPED_TRACE(expected.tracks[i].title);
            EXPECT_EQ(tracks[i]->Title(), expected.tracks[i].title);
            EXPECT_EQ(tracks[i]->FileSize().ByteCount(), expected.tracks[i].fileSize);
            EXPECT_EQ(opened.value()
                          ->FileSystem()
                          .GetFileLength(opened.value()->FileSystem().iPodPathToFileSystemPath(tracks[i]->FilePath()))
                          .value(),
                      expected.tracks[i].fileSize);
        }
    }

    // Pulled out.
    ASSERT_TRUE(volume->unmount());
    ASSERT_TRUE(support::waitUntil([&] { return page->events.size() == 2; }));
    EXPECT_EQ(page->events, (std::vector<std::string>{"Connected", "Disconnected"}));
}
