/*
 * Runs the imobiledevice backend end to end without a real phone. A HandheldPeer serves a
 * temporary folder tree, and USBMUXD_SOCKET_ADDRESS points at the peer's socket before Configure
 * selects the backend. The connection test then takes one device through arrival, connect,
 * pairing, session, service, file connection, read and departure; each step works on what an
 * earlier one returned, so the order is fixed. The notice test starts no peer, and checks when the
 * user is told that usbmuxd is not there.
 */
#include "mobiledevice/MobileDevice.h"

#include "mobiledevice/HeardNotifications.h"
#include "mobiledevice/backends/imobiledevice/ImobiledeviceBackend.h"
#include "peers/HandheldPeer.h"
#include "platform/Settings.h"
#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace mobiledevice;

namespace {

// Members are destroyed in reverse order: the environment is given up first, then the peer, and
// the folder the peer serves goes last. dir must also stay ahead of tree, which is initialised
// from it.
struct PeerFixture : ::testing::Test {
    support::TempDir dir;
    fs::path tree = dir / "tree";
    std::unique_ptr<peers::HandheldPeer> peer;

    // Called from the test body and not from SetUp, so that extra can differ from test to test.
    void start(const QStringList &extra = {})
    {
        fs::create_directories(tree / "iTunes_Control" / "iTunes");
        support::writeFile(tree / "iTunes_Control" / "iTunes" / "iTunesCDB", std::string("database bytes"));
        peer = std::make_unique<peers::HandheldPeer>(dir.path(), tree, extra);
        // The address can be asked for only once the peer exists, and it must be in place before
        // the backend is selected.
        environment.set("USBMUXD_SOCKET_ADDRESS", peer->socketAddress());
        Configure({.backend = "imobiledevice"});
    }
    void TearDown() override { Configure({}); }

    support::ScopedEnvironment environment;
};

} // namespace

TEST_F(PeerFixture, ConnectsReadsValuesAndAFile)
{
    start();
    HeardNotifications heard;
    ASSERT_EQ(AMDeviceNotificationSubscribe(heard.callback()), kSuccess);
    peer->plug();
    ASSERT_TRUE(heard.waitFor(1));
    // The id that came with the notification is the key AMDeviceConnect takes; nothing else in the
    // test knows it.
    const std::string udid = heard.all[0].deviceId;
    EXPECT_EQ(heard.all[0].message, NotificationMessage::DeviceConnected);

    std::shared_ptr<AMDevice> device;
    ASSERT_EQ(AMDeviceConnect(udid, device), kSuccess);
    EXPECT_NE(AMDeviceIsPaired(*device), 0);
    ASSERT_EQ(AMDeviceValidatePairing(*device), kSuccess);
    ASSERT_EQ(AMDeviceStartSession(*device), kSuccess);
    std::string name;
    ASSERT_EQ(AMDeviceCopyValue(*device, "DeviceName", name), kSuccess);
    EXPECT_EQ(name, "Peer iPhone");
    AMServiceOwner service;
    ASSERT_EQ(AMDeviceStartService(device, "com.apple.afc", service), kSuccess);
    std::shared_ptr<AFCConnection> afc;
    ASSERT_EQ(AFCConnectionOpen(*service, afc), kSuccess);

    FileInfoDictionary info;
    ASSERT_EQ(AFCFileInfoOpen(*afc, "/iTunes_Control/iTunes/iTunesCDB", info), kSuccess);
    EXPECT_EQ(info["st_size"], "14");
    EXPECT_EQ(info["st_ifmt"], "S_IFREG");
    // The tree holds iTunesCDB but no iTunesDB, so a missing file has to be reported as
    // kObjectNotFound.
    EXPECT_EQ(AFCFileInfoOpen(*afc, "/iTunes_Control/iTunes/iTunesDB", info), kObjectNotFound);

    AFCFileOwner file;
    ASSERT_EQ(AFCFileRefOpen(afc, "/iTunes_Control/iTunes/iTunesCDB", file), kSuccess);
    std::vector<std::byte> buffer(64);
    // Goes in as the room in the buffer, 64, and comes back as the bytes read, 14; the comparison
    // uses that count and leaves out the 50 zero bytes behind them.
    std::uint32_t length = 64;
    ASSERT_EQ(AFCFileRefRead(*file, buffer.data(), length), kSuccess);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(buffer.data()), length), "database bytes");
    EXPECT_EQ(AFCFileRefClose(*file), kSuccess);

    peer->unplug();
    // The count runs from the subscription, so 2 means the arrival plus this departure.
    ASSERT_TRUE(heard.waitFor(2));
    EXPECT_EQ(heard.all[1].message, NotificationMessage::DeviceDisconnected);
    EXPECT_EQ(heard.all[1].deviceId, udid);
}

// usbmuxd that is installed but idle is the ordinary state of a desktop without a phone: no
// notice, and the subscription waits for it. Only one that is not installed at all is told,
// once per run, and even then the subscription waits (it may be installed meanwhile).
TEST(UsbmuxdNotice, OnlyWhenNotInstalledAndOncePerRun)
{
    const struct {
        bool installed;
        std::size_t notices;
    } cases[] = {{true, 0}, {false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.installed ? "installed" : "not installed");
        support::TempDir dir;
        const fs::path program = dir / "usbmuxd";
        if (c.installed) {
            support::writeFile(program, std::string("#!/bin/sh\n"));
            fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
        }
        support::ScopedEnvironment environment;
        environment.set("USBMUXD_SOCKET_ADDRESS", peers::HandheldPeer::socketAddressIn(dir.path()));
        // The notice names the address the layer was configured with.
        Configure({.companyEmail = "help@corvane.example"});
        // The backend is handed this one path to look at, so the outcome does not depend on what
        // the test machine has installed.
        UseBackend(makeImobiledeviceBackend({program}));
        std::vector<std::string> shown;
        SetNotAvailablePresenter([&](const std::string &message) { shown.push_back(message); });
        EXPECT_EQ(AMDeviceNotificationSubscribe([](const DeviceNotification &) {}), kSuccess);
        EXPECT_EQ(AMDeviceNotificationSubscribe([](const DeviceNotification &) {}), kSuccess);
        EXPECT_EQ(shown.size(), c.notices);
        for (const std::string &message : shown) {
            EXPECT_NE(message.find("usbmuxd"), std::string::npos) << message;
            EXPECT_EQ(message.find("iTunes"), std::string::npos) << message;
            EXPECT_NE(message.find("(help@corvane.example)"), std::string::npos) << message;
        }
        // The presenter refers to shown, which ends with this round of the loop, so it is taken
        // out first.
        SetNotAvailablePresenter(nullptr);
        Configure({});
    }
}
