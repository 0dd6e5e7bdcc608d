#include "device/MacVolumePlugAndPlay.h"
#include "device/iPodConnectionListener.h"

#include "demoipod/DemoIpod.h"
#include "platform/Settings.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
// What the device-selection page hears.
struct Recorder : core::IObserver {
    std::vector<std::pair<std::string, std::string>> heard; // event, mount path
    bool Notify(core::Subject &, const std::string &eventName, const std::any &value) override
    {
        if (const auto *item = std::any_cast<platform::FolderItem>(&value))
            heard.emplace_back(eventName, item->absolutePath());
        else
            heard.emplace_back(eventName, std::any_cast<std::string>(value));
        return false;
    }
};

// A folder named in the "Volumes" setting, with the demo iPod and a plain stick in it. Volumes
// are built beside it and renamed in, as a mount appears whole.
struct VolumesFolder {
    support::TempDir dir;
    fs::path watched = dir / "volumes";
    VolumesFolder()
    {
        fs::create_directories(watched / "USBSTICK" / "Documents");
        addIpod("DEMO-IPOD");
    }
    std::string addIpod(const std::string &name)
    {
        const auto written = demoipod::writeDemoIpod(dir / name);
        EXPECT_TRUE(written.ok());
        fs::rename(dir / name, watched / name);
        return (watched / name).string();
    }
    // The sources the program reads from its "Volumes" setting, without the host's own mounts.
    platform::VolumeMonitor::Options sources() const
    {
        auto options = platform::VolumeMonitor::Options::fromSettings(
            platform::Settings::load("", {{"VELISTRA_VOLUMES", watched.string()}}));
        options.mountInfo.clear();
        return options;
    }
};

// The device-selection page's way in: it observes a listener, which observes the hub first.
struct Page {
    std::shared_ptr<Recorder> page = std::make_shared<Recorder>();
    std::shared_ptr<iPodConnectionListener> listener = std::make_shared<iPodConnectionListener>();
    explicit Page(MacVolumePlugAndPlay &hub)
    {
        listener->AddObserver(page, "Connected");
        listener->AddObserver(page, "Disconnected");
        hub.AddObserver(listener, "Connected");
        hub.AddObserver(listener, "Disconnected");
    }
};
} // namespace

TEST(Detection, AnnouncesIpodsAsTheyComeAndGo)
{
    VolumesFolder folder;
    const std::string demo = (folder.watched / "DEMO-IPOD").string();
    MacVolumePlugAndPlay hub(folder.sources());
    // The first observer hears every volume mounted now; the listener passes on the iPod only.
    const Page selection(hub);
    const auto &page = selection.page;
    using Heard = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(page->heard, (Heard{{"Connected", demo}}));

    // A later observer of the hub hears later changes only, plain volumes included.
    auto later = std::make_shared<Recorder>();
    hub.AddObserver(later, "Connected");
    hub.AddObserver(later, "Disconnected");
    EXPECT_TRUE(later->heard.empty());

    const std::string second = folder.addIpod("SECOND-IPOD");
    fs::create_directories(folder.dir / "CAMERA" / "DCIM");
    fs::rename(folder.dir / "CAMERA", folder.watched / "CAMERA");
    ASSERT_TRUE(support::waitUntil([&] { return later->heard.size() == 2; }));
    EXPECT_EQ(page->heard, (Heard{{"Connected", demo}, {"Connected", second}}));

    fs::remove_all(folder.watched / "DEMO-IPOD");
    fs::remove_all(folder.watched / "CAMERA");
    ASSERT_TRUE(support::waitUntil([&] { return later->heard.size() == 4; }));
    EXPECT_EQ(page->heard, (Heard{{"Connected", demo}, {"Connected", second}, {"Disconnected", demo}}));
}

TEST(Detection, SecondArrivalOfAKnownVolumeIsNotAnnouncedAgain)
{
    VolumesFolder folder;
    MacVolumePlugAndPlay hub(folder.sources());
    const Page selection(hub);
    const auto &page = selection.page;
    const auto &listener = selection.listener;
    ASSERT_EQ(page->heard.size(), 1u);

    using Kind = platform::VolumeEvent::Kind;
    const platform::Volume demo{"DEMO-IPOD", folder.watched / "DEMO-IPOD"};
    hub.Event_GotNotification({Kind::Mounted, demo});
    listener->Notify(*listener, "Connected", platform::FolderItem(demo.root));
    EXPECT_EQ(page->heard.size(), 1u);

    // Unplugging takes it off the list under the identity it arrived with; a second removal and
    // an unknown one say nothing.
    hub.Event_GotNotification({Kind::Unmounted, demo});
    hub.Event_GotNotification({Kind::Unmounted, demo});
    hub.Event_GotNotification({Kind::Unmounted, {"DEMO-IPOD", folder.dir / "elsewhere" / "DEMO-IPOD"}});
    ASSERT_EQ(page->heard.size(), 2u);
    EXPECT_EQ(page->heard[1], (std::pair<std::string, std::string>{"Disconnected", demo.root.string()}));
}
