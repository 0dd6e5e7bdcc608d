#include "device/iPhoneConnectionListener.h"

#include "demoipod/DemoIpod.h"
#include "device/PhoneRecorder.h"
#include "device/iPhoneFileSystem.h"
#include "device/iPod.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"
#include "mobiledevice/MobileDevice.h"
#include "peers/HandheldPeer.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// The demo iPhone's tree served by the device peer, the program on the real libimobiledevice
// backend pointed at the peer's socket.
struct PeerRoad : ::testing::Test {
    support::TempDir dir;
    fs::path demo = dir / "demo";
    std::unique_ptr<peers::HandheldPeer> peer;
    std::shared_ptr<PhoneRecorder> page = std::make_shared<PhoneRecorder>();
    demoipod::DemoVolume contents;

    void start(const QStringList &extra = {})
    {
        auto written = demoipod::writeDemoIphone(demo);
        ASSERT_TRUE(written.ok());
        contents = written.value();
        peer = std::make_unique<peers::HandheldPeer>(dir.path(), demo / "afc", extra);
        ::setenv("USBMUXD_SOCKET_ADDRESS", peer->socketAddress().c_str(), 1);
        platform::Settings::overrideForTests({{"MobileDeviceBackend", "imobiledevice"}});
        mobiledevice::ReloadBackend();
        iPhoneConnectionListener::Instance().AddObserver(page, "Connected");
        iPhoneConnectionListener::Instance().AddObserver(page, "Disconnected");
        ASSERT_TRUE(iPhoneConnectionListener::IsListening());
    }
    void TearDown() override
    {
        iPhoneConnectionListener::Shutdown();
        mobiledevice::ReloadBackend();
        platform::Settings::reset();
        ::unsetenv("USBMUXD_SOCKET_ADDRESS");
    }
    bool heard(std::size_t count)
    {
        return support::waitUntil([&] { return page->heard.size() >= count; }, std::chrono::seconds(60));
    }
    fs::path original(std::size_t track) const
    {
        fs::path file = demo / "afc";
        for (const std::string &part : text::split(contents.tracks[track].location.substr(1), ":"))
            file /= part;
        return file;
    }
    void expectCopyFails(const std::string &peerSays);
    std::size_t requestsLike(const std::string &prefix) const
    {
        const auto lines = peer->requests();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
    }
};

} // namespace

TEST_F(PeerRoad, PlugOpenCopyUnplug)
{
    // A name as users give them: letters outside ASCII, longer than a short string.
    const std::string name = "Zoë’s iPhone ☃ " + std::string(300, 'x');
    start({"--name", QString::fromStdString(name)});
    peer->plug();
    ASSERT_TRUE(heard(1));
    ASSERT_EQ(page->heard[0].first, "Connected");
    const std::shared_ptr<iPhone> phone = page->heard[0].second;
    EXPECT_EQ(phone->DeviceName(), name);
    EXPECT_EQ(phone->ProductVersion(), "4.3");
    EXPECT_EQ(phone->SerialNumber(), "PEER0SERIAL");

    auto opened = phone->ConvertToiPod(platform::FolderItem(dir / "data"));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    const std::shared_ptr<iPod> device = opened.value();
    EXPECT_EQ(device->Tracks()->Count(), contents.tracks.size());
    EXPECT_EQ(device->Playlists()->Playlists().size(), contents.playlists.size());
    EXPECT_FALSE(fs::exists(dir / "data" / "Devices" / "PEER0SERIAL")); // parsed, then removed

    DeviceFileSystem &fileSystem = device->FileSystem();
    const auto track = device->Tracks()->ReturnAllTracks().at(2);
    auto copied = fileSystem.CopyFileFromDevice(fileSystem.iPodPathToFileSystemPath(track->FilePath()),
                                                platform::FolderItem(dir / "track.wav"), {});
    EXPECT_TRUE(copied.ok()) << copied.error().describe();
    EXPECT_EQ(support::readBytes(dir / "track.wav"), support::readBytes(original(2)));

    // The pairing was validated, never created, and every open was read-only.
    EXPECT_EQ(requestsLike("lockdown ValidatePair"), 1u);
    EXPECT_EQ(requestsLike("lockdown Pair"), 0u);
    EXPECT_GE(requestsLike("afc open 1 "), 2u);
    EXPECT_EQ(requestsLike("afc open"), requestsLike("afc open 1 "));
    EXPECT_EQ(requestsLike("afc op "), 0u);

    peer->unplug();
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(page->heard[1].first, "Disconnected");
    EXPECT_EQ(page->heard[1].second, phone);
    EXPECT_TRUE(iPhoneConnectionListener::Connections().empty());
    // The device is gone: a copy now fails and leaves nothing.
    EXPECT_FALSE(fileSystem
                     .CopyFileFromDevice(fileSystem.iPodPathToFileSystemPath(track->FilePath()),
                                         platform::FolderItem(dir / "late.wav"), {})
                     .ok());
    EXPECT_FALSE(fs::exists(dir / "late.wav"));
}

// A connection cut in the middle of a reply, and a device that ends a file before its size,
// are errors, and no local file remains.
TEST_F(PeerRoad, DroppedConnectionMidReadLeavesNoFile)
{
    start({"--drop-after-bytes", "1000", "--drop-suffix", ".wav"});
    expectCopyFails("afc dropped");
}

TEST_F(PeerRoad, FileEndingBeforeItsSizeLeavesNoFile)
{
    start({"--short-after-bytes", "1000", "--drop-suffix", ".wav"});
    expectCopyFails("afc short");
}

void PeerRoad::expectCopyFails(const std::string &peerSays)
{
    peer->plug();
    ASSERT_TRUE(heard(1));
    auto opened = page->heard[0].second->ConvertToiPod(platform::FolderItem(dir / "data"));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    DeviceFileSystem &fileSystem = opened.value()->FileSystem();
    const auto track = opened.value()->Tracks()->ReturnAllTracks().at(0);
    fs::create_directories(dir / "out");
    EXPECT_FALSE(fileSystem
                     .CopyFileFromDevice(fileSystem.iPodPathToFileSystemPath(track->FilePath()),
                                         platform::FolderItem(dir / "out" / "track.wav"), {})
                     .ok());
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_EQ(requestsLike(peerSays), 1u);
}

// A handheld this computer has no pairing record for is listed with its reason; nothing pairs it.
TEST_F(PeerRoad, UnpairedHandheldIsNotPaired)
{
    start({"--unpaired"});
    peer->plug();
    ASSERT_TRUE(heard(1));
    EXPECT_TRUE(page->heard[0].second->NeedsPairing());
    EXPECT_EQ(page->heard[0].second->DeviceName(), "Peer iPhone");
    EXPECT_EQ(requestsLike("lockdown Pair"), 0u);
    EXPECT_EQ(requestsLike("lockdown StartSession"), 0u);
}
