#include "device/iPhoneConnectionListener.h"

#include "copy/DeviceCopier.h"
#include "copy/iPodFileExporter.h"
#include "demoipod/DemoIpod.h"
#include "device/PhoneRecorder.h"
#include "device/iPhoneFileInfo.h"
#include "device/iPhoneFileSystem.h"
#include "device/iPod.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"
#include "mobiledevice/MobileDevice.h"
#include "peers/HandheldPeer.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>

namespace fs = std::filesystem;

namespace {

// SIGPIPE at its default action for one test, as in the program, where nothing else (such as
// Qt writing to a child process) has made it ignored; put back after.
class DefaultSigpipe {
public:
    DefaultSigpipe()
    {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(SIGPIPE, &fallback, &m_saved);
    }
    ~DefaultSigpipe() { ::sigaction(SIGPIPE, &m_saved, nullptr); }
    DefaultSigpipe(const DefaultSigpipe &) = delete;
    DefaultSigpipe &operator=(const DefaultSigpipe &) = delete;

private:
    struct sigaction m_saved {};
};

// The demo iPhone's tree served by the device peer, the program on the real libimobiledevice
// backend pointed at the peer's socket.
struct PeerRoad : ::testing::Test {
    DefaultSigpipe sigpipe;
    support::TempDir dir;
    support::ScopedEnvironment environment;
    fs::path demo = dir / "demo";
    std::unique_ptr<peers::HandheldPeer> peer;
    std::shared_ptr<PhoneRecorder> page = std::make_shared<PhoneRecorder>();
    demoipod::DemoVolume contents;

    void start(const QStringList &extra = {})
    {
        writeDemo();
        startPeer(extra);
        listen();
    }
    void writeDemo()
    {
        auto written = demoipod::writeDemoIphone(demo);
        ASSERT_TRUE(written.ok());
        contents = written.value();
    }
    void startPeer(const QStringList &extra = {})
    {
        peer = std::make_unique<peers::HandheldPeer>(dir.path(), demo / "afc", extra);
    }
    // The program listens for handhelds at the peer's socket, whether the peer runs yet or not.
    void listen()
    {
        environment.set("USBMUXD_SOCKET_ADDRESS", peers::HandheldPeer::socketAddressIn(dir.path()));
        mobiledevice::Configure({.backend = "imobiledevice"});
        iPhoneConnectionListener::Instance().AddObserver(page, "Connected");
        iPhoneConnectionListener::Instance().AddObserver(page, "Disconnected");
        ASSERT_TRUE(iPhoneConnectionListener::IsListening());
    }
    void TearDown() override
    {
        iPhoneConnectionListener::Shutdown();
        mobiledevice::Configure({});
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
    void expectListedWithReason(const char *cutRequest);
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

    // Every track, byte for byte.
    DeviceFileSystem &fileSystem = device->FileSystem();
    const auto tracks = device->Tracks()->ReturnAllTracks();
    ASSERT_GE(tracks.size(), 20u);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const fs::path copy = dir / ("track" + std::to_string(i));
        auto copied = fileSystem.CopyFileFromDevice(fileSystem.iPodPathToFileSystemPath(tracks[i]->FilePath()),
                                                    platform::FolderItem(copy), {});
        ASSERT_TRUE(copied.ok()) << copied.error().describe();
        const auto same = std::find_if(contents.tracks.begin(), contents.tracks.end(),
                                       [&](const auto &t) { return t.id == tracks[i]->Id(); });
        ASSERT_NE(same, contents.tracks.end());
        EXPECT_EQ(support::readBytes(copy), support::readBytes(original(std::size_t(same - contents.tracks.begin()))));
    }
    const auto track = tracks.at(2);

    // The pairing was validated, never created; the values were read and the file service
    // started inside the TLS session; every open was read-only.
    EXPECT_EQ(requestsLike("lockdown ValidatePair"), 1u);
    EXPECT_EQ(requestsLike("lockdown Pair"), 0u);
    EXPECT_EQ(requestsLike("lockdown tls TLSv1"), 1u);
    EXPECT_EQ(requestsLike("lockdown GetValue SerialNumber tls"), 1u);
    EXPECT_EQ(requestsLike("lockdown StartService tls"), 1u);
    EXPECT_EQ(requestsLike("lockdown StartService"), 1u);
    EXPECT_GE(requestsLike("afc open 1 "), tracks.size() + 1);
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

// Paths come from the device's database: ".." and NUL are refused before anything is asked, and
// the file information and the open of one file name the device the same path.
TEST_F(PeerRoad, DevicePathsAreCheckedAndOneForEveryCall)
{
    start();
    peer->plug();
    ASSERT_TRUE(heard(1));
    const std::shared_ptr<iPhone> phone = page->heard[0].second;
    fs::create_directories(dir / "out");
    const std::string database = "/iTunes_Control/iTunes/iTunesCDB";
    const std::string hostile[] = {"/iTunes_Control/../iTunes_Control/iTunes/iTunesCDB", "/../iTunesCDB",
                                   database + std::string(1, '\0') + ".mp3", std::string("\0", 1) + database};
    for (const std::string &path : hostile) {
        SCOPED_TRACE(path);
        const auto copied = phone->CopyFileFromDevice(path, platform::FolderItem(dir / "out" / "db"));
        ASSERT_FALSE(copied.ok());
        EXPECT_EQ(copied.error().code, platform::Error::Code::Refused);
        EXPECT_EQ(phone->GetFileInfo(path).error().code, platform::Error::Code::Refused);
    }
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_EQ(requestsLike("afc info"), 0u);
    EXPECT_EQ(requestsLike("afc open"), 0u);

    ASSERT_TRUE(
        phone->CopyFileFromDevice("//iTunes_Control/./iTunes//iTunesCDB", platform::FolderItem(dir / "out" / "db"))
            .ok());
    EXPECT_EQ(requestsLike("afc info " + database), 1u);
    EXPECT_EQ(requestsLike("afc open 1 " + database), 1u);
    EXPECT_EQ(requestsLike("afc info"), 1u);
    EXPECT_EQ(requestsLike("afc open"), 1u);
}

// A handheld that stops answering in the middle of a copy run: the run ends once the device has
// delivered nothing for the answer limit, names the device, and leaves no file; the connection
// can still be closed at once.
TEST_F(PeerRoad, HandheldThatStopsAnsweringEndsTheCopy)
{
    start({"--hang-after-bytes", "1000", "--drop-suffix", ".wav"});
    peer->plug();
    ASSERT_TRUE(heard(1));
    const std::shared_ptr<iPhone> phone = page->heard[0].second;
    auto opened = phone->ConvertToiPod(platform::FolderItem(dir / "data"));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    fs::create_directories(dir / "out");
    iPodFileExporter exporter(opened.value());
    exporter.SetTracksToCopy(opened.value()->Tracks()->ReturnAllTracks());
    exporter.DeviceAnswerLimit = std::chrono::seconds(3);
    int started = 0;
    exporter.ProgressEvent = [&](const Track &) { ++started; };
    auto run = std::async(std::launch::async, [&] {
        return exporter.PerformCopy(platform::FolderItem(dir / "out"), "[Artist]:[Album]:[Title]", nullptr,
                                    FilenameCollisionBehavior::Skip);
    });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto result = run.get();
    EXPECT_EQ(result->EndReason, "The copy stopped because \u201CPeer iPhone\u201D stopped answering.");
    EXPECT_EQ(requestsLike("afc hung"), 1u);
    EXPECT_LT(started, static_cast<int>(contents.tracks.size()));
    for (const auto &entry : fs::recursive_directory_iterator(dir / "out"))
        EXPECT_TRUE(entry.is_directory() || entry.path().extension() != ".part") << entry.path();

    const auto closing = std::chrono::steady_clock::now();
    iPhoneConnectionListener::Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(2));
    peer.reset(); // the device goes: the read given up on ends
    EXPECT_TRUE(support::waitUntil([] { return DeviceCopier::abandonedCopies() == 0; }, std::chrono::seconds(60)));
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

// A handheld whose lockdown replies are cut short is still listed, unconnected, with its reason.
TEST_F(PeerRoad, CutShortQueryTypeIsListedWithItsReason)
{
    expectListedWithReason("QueryType");
}

TEST_F(PeerRoad, CutShortValueIsListedWithItsReason)
{
    expectListedWithReason("GetValue");
}

TEST_F(PeerRoad, CutShortServiceStartIsListedWithItsReason)
{
    expectListedWithReason("StartService");
}

void PeerRoad::expectListedWithReason(const char *cutRequest)
{
    start({"--cut-lockdown", cutRequest});
    peer->plug();
    ASSERT_TRUE(heard(1));
    const std::shared_ptr<iPhone> phone = page->heard[0].second;
    EXPECT_FALSE(phone->IsConnected());
    EXPECT_NE(phone->ConnectionProblem().find("did not answer as expected"), std::string::npos);
    EXPECT_EQ(iPhoneConnectionListener::Connections(), std::vector<std::shared_ptr<iPhone>>{phone});
    EXPECT_EQ(requestsLike("lockdown cut"), 1u);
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

// On a desktop usbmuxd is started when a phone is plugged in and exits when the last one leaves,
// so at the program's start its socket is usually absent. The detection waits for it and follows
// it as it goes (exiting and taking its socket file along, or dying and leaving it behind) and
// comes back: the handheld arrives, leaves and arrives again.
TEST_F(PeerRoad, UsbmuxdThatStartsLaterIsFollowedAsItGoesAndComesBack)
{
    writeDemo();
    listen(); // no socket yet
    startPeer({"--attached"});
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(page->heard[0].first, "Connected");
    EXPECT_TRUE(page->heard[0].second->IsConnected()) << page->heard[0].second->ConnectionProblem();
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"exits", [&] { peer->quit(); }},
        {"dies", [&] { peer.reset(); }},
    };
    std::size_t events = 1;
    for (const auto &[how, goAway] : ways) {
        SCOPED_TRACE(std::string("usbmuxd ") + how);
        goAway();
        ASSERT_TRUE(heard(++events));
        EXPECT_EQ(page->heard.back().first, "Disconnected");
        EXPECT_TRUE(iPhoneConnectionListener::Connections().empty());
        startPeer({"--attached"}); // and starts again
        ASSERT_TRUE(heard(++events));
        EXPECT_EQ(page->heard.back().first, "Connected");
        EXPECT_TRUE(page->heard.back().second->IsConnected()) << page->heard.back().second->ConnectionProblem();
    }
}

// A current device refuses ValidatePair. Paired is what libimobiledevice takes it for: a pairing
// record and a session that starts; so a paired one connects, and its version meets the gate.
TEST_F(PeerRoad, CurrentDeviceThatRefusesValidationIsPaired)
{
    start({"--version", "12.0"});
    peer->plug();
    ASSERT_TRUE(heard(1));
    const auto phone = page->heard[0].second;
    EXPECT_TRUE(phone->IsConnected()) << phone->ConnectionProblem();
    EXPECT_FALSE(phone->NeedsPairing());
    EXPECT_EQ(phone->ProductVersion(), "12.0");
    EXPECT_EQ(requestsLike("lockdown ValidatePair"), 0u);
    EXPECT_EQ(requestsLike("lockdown StartSession"), 1u);
}

// A handheld whose session does not start is listed with its reason, as an unpaired one is.
TEST_F(PeerRoad, HandheldWhoseSessionFailsIsListedWithItsReason)
{
    start({"--session-error", "SessionInactive"});
    peer->plug();
    ASSERT_TRUE(heard(1));
    const auto phone = page->heard[0].second;
    EXPECT_FALSE(phone->IsConnected());
    EXPECT_FALSE(phone->NeedsPairing());
    EXPECT_EQ(phone->DeviceName(), "Peer iPhone");
    EXPECT_NE(phone->ConnectionProblem().find("session"), std::string::npos) << phone->ConnectionProblem();
}

// A device whose lockdown never answers holds nothing at the end of the run.
TEST_F(PeerRoad, SilentLockdownDoesNotHoldTheEndOfTheRun)
{
    start({"--silent-lockdown"});
    peer->plug();
    ASSERT_TRUE(support::waitUntil([&] { return requestsLike("lockdown silent") == 1; }, std::chrono::seconds(60)));
    const auto begun = std::chrono::steady_clock::now();
    iPhoneConnectionListener::Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
    EXPECT_TRUE(page->heard.empty());
}

// usbmuxd dying while a handheld's TLS session is open: the handheld leaves, and ending its
// session on the dead socket fails quietly instead of ending the program.
TEST_F(PeerRoad, UsbmuxdDyingMidSessionDoesNotEndTheProgram)
{
    start({"--attached"});
    ASSERT_TRUE(heard(1));
    ASSERT_TRUE(page->heard[0].second->IsConnected()) << page->heard[0].second->ConnectionProblem();
    peer.reset();
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(page->heard[1].first, "Disconnected");
}
