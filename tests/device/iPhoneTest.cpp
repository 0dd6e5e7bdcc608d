#include "device/iPhone.h"

#include "device/DeviceChoice.h"
#include "device/SimulatedHandhelds.h"
#include "device/iPhoneDeviceInfo.h"
#include "device/iPhoneFileInfo.h"
#include "device/iPhoneFileSystem.h"
#include "device/iPod.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <atomic>

namespace fs = std::filesystem;

namespace {

struct PhoneFixture : ::testing::Test {
    SimulatedHandhelds handhelds;

    std::shared_ptr<iPhone> connect(const std::string &id)
    {
        auto phone = std::make_shared<iPhone>(id, iPhone::FileSystemAccess::Standard);
        EXPECT_TRUE(phone->ConnectToDevice().ok());
        return phone;
    }
    // Files in a folder, temporary ones included.
    static std::size_t entries(const fs::path &folder)
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

} // namespace

TEST(iPhonePaths, FullPathNormalises)
{
    const struct {
        const char *dir, *path, *result;
    } cases[] = {
        {"/", "", "/"},       {"", "a/b", "/a/b"},  {"/x", "a//./b/", "/x/a/b"},
        {"/x/y", "/a", "/a"}, {"x", "b", "/x/b"},   {"/", "a/../b", "/b"},
        {"/", "../a", "/a"},  {"/a/b", "..", "/a"}, {"/", "..", "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " + " + c.path);
        EXPECT_EQ(iPhone::FullPath(c.dir, c.path), c.result);
    }
}

TEST(iPhonePaths, FileSystemJoinsAndMapsPaths)
{
    iPhoneFileSystem fs(nullptr, "iPhone", "iTunes_Control/iTunes/", "iTunes_Control/", "iTunes_Control/Artwork/",
                        "Photos/");
    const struct {
        const char *first, *second, *joined;
    } joins[] = {{"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"},
                 {"", "b", "/b"},     {"", "", "/"},     {"/", "/", "/"}};
    for (const auto &j : joins) {
        SCOPED_TRACE(std::string(j.first) + " + " + j.second);
        EXPECT_EQ(fs.CombinePath(j.first, j.second), j.joined);
    }
    EXPECT_EQ(fs.iTunesFolderPath(), "//iTunes_Control/iTunes/");
    EXPECT_EQ(fs.CombinePath(fs.iTunesFolderPath(), "iTunesCDB"), "//iTunes_Control/iTunes/iTunesCDB");
    EXPECT_EQ(fs.iPodPathToFileSystemPath("a:b:c.mp3"), "//a/b/c.mp3");
    EXPECT_EQ(fs.iPodPathToFileSystemPath("c.mp3"), "//c.mp3");
    EXPECT_EQ(fs.iPodPathToFileSystemPath(":a:b"), "///a/b");
}

TEST_F(PhoneFixture, ConnectsAndReadsItsValues)
{
    handhelds.plugDemo("DEV1");
    const auto phone = connect("DEV1");
    EXPECT_TRUE(phone->IsConnected());
    EXPECT_FALSE(phone->IsConnecting());
    EXPECT_EQ(phone->DeviceName(), "Demo iPhone");
    EXPECT_EQ(phone->ProductVersion(), "4.3");
    EXPECT_EQ(phone->SerialNumber(), "DEMOIPHONE01");
    EXPECT_EQ(phone->DeviceId(), "DEV1");
    const iPhoneDeviceInfo info(*phone);
    const auto formats = info.SupportedArtworkFormats();
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[0].FormatId(), 3005u);
    EXPECT_EQ(formats[1].FormatId(), 3006u);
    EXPECT_EQ(formats[2].FormatId(), 3007u);
    EXPECT_FALSE(formats[1].VideoOnly);
    EXPECT_TRUE(formats[2].VideoOnly);
}

// Each step of the sequence failing in turn fails the connection and leaves nothing open; a
// session start fails on any status but success. Pairing failures, and a session the device
// refuses, say so to the user: such a handheld is listed with its reason.
TEST_F(PhoneFixture, ConnectionStepsFailOneByOne)
{
    const struct {
        const char *fault;
        bool needsPairing;
        const char *reason; // what the listed handheld's reason says; null: not listed
    } cases[] = {
        {"AMDeviceConnect = 1002", false, nullptr},
        {"AMDeviceIsPaired = 0", true, "not paired"},
        {"AMDeviceValidatePairing = 1001", true, "not paired"},
        {"AMDeviceStartSession = 1001", true, "not paired"},
        {"AMDeviceStartSession = 1", false, "session"},
        {"AMDeviceStartSession = 2", false, "session"},
        {"AMDeviceStartSession = 1002", false, "session"},
        {"AMDeviceStartSession = -1", false, nullptr},
        {"AMDeviceStartService = 2030", false, nullptr},
        {"AFCConnectionOpen = 1002", false, nullptr},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string id = "DEV" + std::to_string(++n);
        handhelds.plugDemo(id, {}, std::string(c.fault) + "\n");
        iPhone phone(id, iPhone::FileSystemAccess::Standard);
        EXPECT_FALSE(phone.ConnectToDevice().ok());
        EXPECT_TRUE(phone.IsConnecting());
        EXPECT_FALSE(phone.IsConnected());
        EXPECT_EQ(phone.AFCHandle(), nullptr);
        EXPECT_EQ(phone.NeedsPairing(), c.needsPairing);
        EXPECT_EQ(phone.ListedWithProblem(), c.reason != nullptr);
        if (c.reason) {
            EXPECT_NE(phone.ConnectionProblem().find(c.reason), std::string::npos) << phone.ConnectionProblem();
            EXPECT_EQ(phone.DeviceName(), "Demo iPhone"); // so the user can tell which one
        }
    }
}

// A device that gives no version is not taken for an old one: the gate refuses it.
TEST_F(PhoneFixture, EmptyProductVersionIsRefused)
{
    handhelds.plugDemo("DEV1", "ProductVersion =\n");
    const auto phone = connect("DEV1");
    const iPhoneDeviceInfo info(*phone);
    EXPECT_EQ(info.Version(), "");
    EXPECT_FALSE(iPhoneDeviceInfo::VersionAccepted(info.Version()));
    EXPECT_TRUE(iPhoneDeviceInfo::VersionAccepted("4.3"));
    EXPECT_TRUE(iPhoneDeviceInfo::VersionAccepted("3.1.3"));
    EXPECT_FALSE(iPhoneDeviceInfo::VersionAccepted("4.3.1"));
}

// One progress call per 512 KiB block, copied bytes first; none for an empty file.
TEST_F(PhoneFixture, CopyReportsProgressPerBlock)
{
    const fs::path device = handhelds.plugDemo("DEV1");
    support::writeFile(device / "afc" / "empty.bin", std::string());
    std::string big(1048577, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    support::writeFile(device / "afc" / "big.bin", big);
    const auto phone = connect("DEV1");
    support::TempDir out;

    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    DeviceFileSystem::CopyControl record;
    record.progress = [&](std::uint64_t copied, std::uint64_t total) { calls.emplace_back(copied, total); };
    ASSERT_TRUE(phone->CopyFileFromDevice("/empty.bin", platform::FolderItem(out / "empty.bin"), record).ok());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fs::file_size(out / "empty.bin"), 0u);

    ASSERT_TRUE(phone->CopyFileFromDevice("//big.bin", platform::FolderItem(out / "big.bin"), record).ok());
    using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    EXPECT_EQ(calls, (Calls{{524288, 1048577}, {1048576, 1048577}, {1048577, 1048577}}));
    EXPECT_EQ(support::readFile(out / "big.bin"), big);
    // A second copy never replaces the first unless told to.
    EXPECT_FALSE(phone->CopyFileFromDevice("/big.bin", platform::FolderItem(out / "big.bin")).ok());
    DeviceFileSystem::CopyControl replace;
    replace.replace = DeviceFileSystem::CopyControl::Replace::Replace;
    EXPECT_TRUE(phone->CopyFileFromDevice("/big.bin", platform::FolderItem(out / "big.bin"), replace).ok());
}

// A read that fails part-way, a missing file and a closed connection are errors, and leave no
// file behind, not even a temporary one.
TEST_F(PhoneFixture, FailedCopyLeavesNoFile)
{
    const fs::path device = handhelds.plugDemo("DEV1", {}, "AFCFileRefRead = 1002 after 1\n");
    support::writeFile(device / "afc" / "big.bin", std::string(1048577, 'x'));
    const auto phone = connect("DEV1");
    support::TempDir out;
    const auto copy = [&](const char *path) {
        return phone->CopyFileFromDevice(path, platform::FolderItem(out / "copy.bin"));
    };
    EXPECT_FALSE(copy("/big.bin").ok());
    EXPECT_FALSE(copy("/missing.bin").ok());
    phone->CloseConnection();
    EXPECT_FALSE(copy("/big.bin").ok());
    EXPECT_EQ(entries(out.path()), 0u);
}

// A copy asked to stop before it begins ends with Stopped without asking the device anything, as
// a mounted iPod's does: a device that has stopped answering cannot hold it.
TEST_F(PhoneFixture, ACopyStoppedBeforeItBeginsAsksTheDeviceNothing)
{
    handhelds.plugDemo("DEV1", {}, "AFCFileRefOpen = 1002\nAFCFileInfoOpen = 1002\n");
    const auto phone = connect("DEV1");
    support::TempDir out;
    std::atomic<bool> stop{true};
    DeviceFileSystem::CopyControl control;
    control.stop = &stop;
    const auto copied =
        phone->CopyFileFromDevice("/iTunes_Control/iTunes/iTunesCDB", platform::FolderItem(out / "db"), control);
    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(copied.error().code, platform::Error::Code::Stopped) << copied.error().describe();
    EXPECT_EQ(entries(out.path()), 0u);
}

TEST_F(PhoneFixture, FileInfoKinds)
{
    const fs::path device = handhelds.plugDemo("DEV1");
    fs::create_directories(device / "afc" / "linkdir");
    support::writeFile(device / "afc" / "a", std::string("abc"));
    support::writeFile(device / "afc" / "b", std::string());
    support::writeFile(device / "afc" / "c", std::string());
    support::writeFile(device / "fileinfo.ini",
                       std::string("/a = s_ifreg\n/b = S_IFWHAT\n/c = S_IFLNK\n/linkdir = S_IFLNK\n"));
    const auto phone = connect("DEV1");
    using T = iPhoneFileInfo::FileType;
    const struct {
        const char *path;
        T type;
    } cases[] = {{"/a", T::RegularFile},
                 {"/b", T::UnknownType},
                 {"/c", T::SymbolicLink},
                 {"/linkdir", T::Directory},
                 {"/iTunes_Control", T::Directory}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        auto info = phone->GetFileInfo(c.path);
        ASSERT_TRUE(info.ok());
        EXPECT_EQ(info->Type, c.type);
    }
    auto a = phone->GetFileInfo("/a");
    EXPECT_EQ(a->Size, 3);
    EXPECT_EQ(a->Name, "a");
    EXPECT_EQ(phone->GetFileInfo("/iTunes_Control/")->Name, "");
    EXPECT_EQ(phone->GetFileInfo("/nothing").error().code, platform::Error::Code::NotFound);
}

// "Not there" is false; a failure to ask is an error, so the database reader never turns to
// the other database file because of a passing fault.
TEST_F(PhoneFixture, FileExistsTellsMissingFromFailure)
{
    handhelds.plugDemo("DEV1");
    handhelds.plugDemo("DEV2", {}, "AFCFileInfoOpen = 3001\n");
    iPhoneFileSystem fs(connect("DEV1"), "iPhone", "iTunes_Control/iTunes/", "iTunes_Control/", "", "");
    EXPECT_TRUE(fs.FileExists("//iTunes_Control/iTunes/iTunesCDB").value());
    EXPECT_TRUE(fs.FileExists("//iTunes_Control/iTunes").value());
    EXPECT_FALSE(fs.FileExists("//iTunes_Control/iTunes/iTunesDB").value());
    EXPECT_EQ(fs.GetFileLength("//iTunes_Control/iTunes/iTunesDB").error().code, platform::Error::Code::NotFound);

    // The failure is reported as what it is, not as a device without a database.
    auto opened = connect("DEV2")->ConvertToiPod(platform::FolderItem(handhelds.dir / "data"));
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().code, platform::Error::Code::NotFound) << opened.error().describe();
}

// A handheld's opening stops as a mounted iPod's does: no device, no local copy left.
TEST_F(PhoneFixture, AStopRequestEndsAHandheldsOpeningWithStopped)
{
    handhelds.plugDemo("DEV1");
    const platform::FolderItem data(handhelds.dir / "data");
    std::atomic<bool> stop{true};
    auto opened = OpenDevice({"DEV1", connect("DEV1")}, data, &stop);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, platform::Error::Code::Stopped) << opened.error().describe();
    EXPECT_TRUE(!fs::exists(data.path() / "Devices") || entries(data.path() / "Devices") == 0);
}

TEST_F(PhoneFixture, ConvertToiPodReadsTheCompressedDatabase)
{
    handhelds.plugDemo("DEV1");
    const auto phone = connect("DEV1");
    const platform::FolderItem data(handhelds.dir / "data");
    auto opened = phone->ConvertToiPod(data);
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    const std::shared_ptr<iPod> device = opened.value();
    auto *fileSystem = dynamic_cast<iPhoneFileSystem *>(&device->FileSystem());
    ASSERT_NE(fileSystem, nullptr);
    EXPECT_EQ(fileSystem->DriveLetter, "/");
    EXPECT_TRUE(fileSystem->ParseDbFilesLocally());
    EXPECT_EQ(device->SerialNumber(), "DEMOIPHONE01");
    EXPECT_EQ(device->DeviceInfo()->Version(), "4.3");
    const auto expected = demoipod::demoIphoneContents();
    ASSERT_EQ(device->Tracks()->Count(), expected.tracks.size());
    EXPECT_EQ(device->Playlists()->Playlists().size(), expected.playlists.size());

    // A track reached through its database location arrives byte for byte.
    const auto track = device->Tracks()->ReturnAllTracks().at(0);
    support::TempDir out;
    auto copied = fileSystem->CopyFileFromDevice(fileSystem->iPodPathToFileSystemPath(track->FilePath()),
                                                 platform::FolderItem(out / "track.wav"), {});
    EXPECT_TRUE(copied.ok()) << copied.error().describe();
    fs::path original = handhelds.root / "DEV1" / "afc";
    for (const std::string &part : text::split(expected.tracks[0].location.substr(1), ":"))
        original /= part;
    EXPECT_EQ(support::readBytes(out / "track.wav"), support::readBytes(original));
}

// A handheld that says a file is longer than the copy may take is refused before anything is
// read or written.
TEST_F(PhoneFixture, AFileLongerThanTheCopyMayTakeIsRefused)
{
    const fs::path device = handhelds.plugDemo("DEV1");
    support::writeFile(device / "afc" / "big.bin", std::string(1000, 'b'));
    const auto phone = connect("DEV1");
    support::TempDir out;
    const auto copy = [&](std::uint64_t longest) {
        DeviceFileSystem::CopyControl control;
        control.longest = longest;
        return phone->CopyFileFromDevice("/big.bin", platform::FolderItem(out / "big.bin"), control);
    };
    const auto refused = copy(999);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, platform::Error::Code::Refused);
    EXPECT_EQ(entries(out.path()), 0u);
    EXPECT_TRUE(copy(1000).ok());
    EXPECT_EQ(support::readFile(out / "big.bin"), std::string(1000, 'b'));
}
