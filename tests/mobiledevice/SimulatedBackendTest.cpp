#include "mobiledevice/MobileDevice.h"

#include "mobiledevice/HeardNotifications.h"
#include "platform/Settings.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;
using namespace mobiledevice;

namespace {

// A root with one simulated handheld, "DEV1", built beside it and moved in whole.
struct SimulatedRoot : ::testing::Test {
    support::TempDir dir;
    fs::path root = dir / "handhelds";

    void SetUp() override
    {
        fs::create_directories(root);
        Configure({.backend = "simulated", .simulatedFolder = root.string()});
    }
    void TearDown() override { Configure({}); }
    fs::path plug(const std::string &id, const std::string &faults = {})
    {
        const fs::path staging = dir / ("staging-" + id);
        fs::create_directories(staging / "afc" / "Music");
        support::writeFile(staging / "values.ini", std::string("DeviceName = Simulated\nProductVersion = 4.2\n"));
        support::writeFile(staging / "afc" / "Music" / "a.mp3", std::string(10, 'a'));
        if (!faults.empty())
            support::writeFile(staging / "faults.ini", faults);
        fs::rename(staging, root / id);
        return root / id;
    }
    std::shared_ptr<AFCConnection> open(const std::string &id)
    {
        std::shared_ptr<AMDevice> device;
        EXPECT_EQ(AMDeviceConnect(id, device), kSuccess);
        EXPECT_EQ(AMDeviceStartSession(*device), kSuccess);
        AMServiceOwner service;
        EXPECT_EQ(AMDeviceStartService(device, "com.apple.afc", service), kSuccess);
        std::shared_ptr<AFCConnection> afc;
        EXPECT_EQ(AFCConnectionOpen(*service, afc), kSuccess);
        return afc;
    }
};

} // namespace

// Device folders coming and going are arrivals and departures, keyed by the folder's name.
TEST_F(SimulatedRoot, FoldersArriveAndLeave)
{
    HeardNotifications heard;
    ASSERT_EQ(AMDeviceNotificationSubscribe(heard.callback()), kSuccess);
    const fs::path first = plug("DEV1");
    ASSERT_TRUE(heard.waitFor(1));
    plug("DEV2");
    ASSERT_TRUE(heard.waitFor(2));
    fs::remove_all(first);
    ASSERT_TRUE(heard.waitFor(3));
    EXPECT_EQ(AMDeviceNotificationUnsubscribe(), kSuccess);
    ASSERT_EQ(heard.all.size(), 3u);
    EXPECT_EQ(heard.all[0].deviceId, "DEV1");
    EXPECT_EQ(heard.all[1].deviceId, "DEV2");
    EXPECT_EQ(heard.all[2].deviceId, "DEV1");
    EXPECT_EQ(heard.all[2].message, NotificationMessage::DeviceDisconnected);
}

// "after N" lets the first N calls through, so a copy can be cut off in the middle.
TEST_F(SimulatedRoot, InjectedFaultAfterSomeCalls)
{
    plug("DEV1", "AFCFileRefRead = 1002 after 1\n");
    const auto afc = open("DEV1");
    AFCFileOwner file;
    ASSERT_EQ(AFCFileRefOpen(afc, "/Music/a.mp3", file), kSuccess);
    std::byte buffer[4];
    std::uint32_t length = 4;
    EXPECT_EQ(AFCFileRefRead(*file, buffer, length), kSuccess);
    EXPECT_EQ(length, 4u);
    length = 4;
    EXPECT_EQ(AFCFileRefRead(*file, buffer, length), kDeviceFailed);
    EXPECT_EQ(length, 0u);
}

// A read that claims more bytes than were asked for is the device's fault, never a quiet end of
// the file.
TEST_F(SimulatedRoot, OverlongReadIsADeviceFault)
{
    plug("DEV1", "AFCFileRefRead = overlong\n");
    const auto afc = open("DEV1");
    AFCFileOwner file;
    ASSERT_EQ(AFCFileRefOpen(afc, "/Music/a.mp3", file), kSuccess);
    std::byte buffer[4];
    std::uint32_t length = 4;
    EXPECT_EQ(AFCFileRefRead(*file, buffer, length), kDeviceFailed);
    EXPECT_EQ(length, 0u);
}

// A closed connection fails every later call on it and on its files, and does not crash.
TEST_F(SimulatedRoot, ClosedConnectionFailsItsFiles)
{
    plug("DEV1");
    const auto afc = open("DEV1");
    AFCFileOwner file;
    ASSERT_EQ(AFCFileRefOpen(afc, "/Music/a.mp3", file), kSuccess);
    EXPECT_EQ(AFCConnectionClose(*afc), kSuccess);
    std::byte buffer[4];
    std::uint32_t length = 4;
    EXPECT_EQ(AFCFileRefRead(*file, buffer, length), kConnectionClosed);
    FileInfoDictionary info;
    EXPECT_EQ(AFCFileInfoOpen(*afc, "/Music/a.mp3", info), kConnectionClosed);
    EXPECT_EQ(AFCConnectionClose(*afc), kSuccess);
}

// The tree is the device's whole world: a path is checked as the handheld layer checks it (a ".."
// part or a NUL reaches nothing, even where it would stay inside) and links are not followed.
TEST_F(SimulatedRoot, StaysInsideTheTree)
{
    const fs::path device = plug("DEV1");
    support::writeFile(dir / "secret", std::string("outside"));
    fs::create_symlink(dir / "secret", device / "afc" / "link");
    const auto afc = open("DEV1");
    FileInfoDictionary info;
    EXPECT_EQ(AFCFileInfoOpen(*afc, "/../../secret", info), kObjectNotFound);
    ASSERT_EQ(AFCFileInfoOpen(*afc, "//Music/./a.mp3", info), kSuccess);
    for (const std::string &refused : {std::string("/Music/../Music/a.mp3"), std::string("/Music/a.mp3\0.txt", 17)}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(AFCFileInfoOpen(*afc, refused, info), kObjectNotFound);
        AFCFileOwner file;
        EXPECT_EQ(AFCFileRefOpen(afc, refused, file), kObjectNotFound);
    }
    AFCDirectoryOwner folder;
    EXPECT_EQ(AFCDirectoryOpen(*afc, "/Music/../Music", folder), kObjectNotFound);
    ASSERT_EQ(AFCFileInfoOpen(*afc, "/link", info), kSuccess);
    EXPECT_EQ(info["st_ifmt"], "S_IFLNK");
    AFCFileOwner file;
    EXPECT_NE(AFCFileRefOpen(afc, "/link", file), kSuccess);
}

// With handhelds switched off (MobileDeviceBackend = none) every call says "not available" and
// no notice asks the user to install anything.
TEST(MobileDeviceUnavailable, NoNoticeWithHandheldsSwitchedOff)
{
    Configure({.backend = "none"});
    std::vector<std::string> shown;
    SetNotAvailablePresenter([&](const std::string &message) { shown.push_back(message); });
    EXPECT_EQ(AMDeviceNotificationSubscribe([](const DeviceNotification &) {}), kNotAvailable);
    EXPECT_EQ(AMDeviceNotificationSubscribe([](const DeviceNotification &) {}), kNotAvailable);
    std::shared_ptr<AMDevice> device;
    EXPECT_EQ(AMDeviceConnect("X", device), kNotAvailable);
    EXPECT_TRUE(shown.empty());
    SetNotAvailablePresenter(nullptr);
    Configure({});
}

// A device that stopped answering holds its call for as long as its library waits; closing the
// connection (the device left, the program quits) does not wait for that call, later calls fail
// at once, and the hung call, once it returns, ends the connection.
TEST_F(SimulatedRoot, ClosingNeverWaitsForACallThatHangs)
{
    const fs::path device = plug("DEV1");
    const auto afc = open("DEV1");
    AFCFileOwner file;
    ASSERT_EQ(AFCFileRefOpen(afc, "/Music/a.mp3", file), kSuccess);
    support::writeFile(device / "faults.ini", std::string("AFCFileRefRead = hang\n"));
    std::atomic<bool> returned{false};
    std::thread reader([&] {
        std::byte buffer[16];
        std::uint32_t length = sizeof buffer;
        AFCFileRefRead(*file, buffer, length);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(returned.load());

    const auto closing = std::chrono::steady_clock::now();
    EXPECT_EQ(AFCConnectionClose(*afc), kSuccess);
    FileInfoDictionary info;
    EXPECT_EQ(AFCFileInfoOpen(*afc, "/Music/a.mp3", info), kConnectionClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::milliseconds(500));
    EXPECT_FALSE(returned.load());

    fs::remove(device / "faults.ini"); // the device answers again
    reader.join();
    EXPECT_EQ(AFCFileInfoOpen(*afc, "/Music/a.mp3", info), kConnectionClosed);
}
