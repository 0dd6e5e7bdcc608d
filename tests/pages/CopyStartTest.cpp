// The copy start both copy pages share, driven with a scripted host: destination, space check,
// the iTunes question, and what is left behind when a start ends before copying.
#include "pages/CopyStart.h"
#include "copy/IITunesImporter.h"
#include "copy/iPodFileExporter.h"
#include "demoipod/DemoIpod.h"
#include "device/iPod.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"
#include "support/ScratchVolume.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using pages::CopyStartOutcome;

namespace {

// Plays the user and the system for pages::StartCopy, so a whole start runs without a window. A
// test sets the answers (chosen, freeBytes, iTunesAnswer and the like), calls StartCopy, then
// compares the returned outcome with what the host recorded and with the folders left on disk. The
// records add up over the calls made on one host and nothing resets them, so a test with several
// starts expects running totals.
struct ScriptedHost : pages::CopyStartHost {
    fs::path music;
    std::optional<fs::path> chosen; // the dialog's answer; none: cancelled
    // At the default 0 a start with a known size ends at the space check, so tests that must get
    // further set it to needed.
    std::uint64_t freeBytes = 0;
    bool freeBytesReadable = true;
    bool sizeKnown = true;                   // false: the file system tells no size
    std::optional<bool> iTunesAnswer = true; // none: the launch failed
    int dialogs = 0, iTunesQuestions = 0;
    std::vector<std::string> messages;
    // Stays empty until ShowProgress runs, so having a value is also the sign that the start got
    // as far as the progress page.
    std::optional<fs::path> progressDestination;
    bool progressHadImporter = false;

    // Makes the folder as well as naming it: the tests call fs::is_empty on it afterwards, which
    // throws for a path that does not exist.
    platform::Result<platform::FolderItem> MusicFolder() override
    {
        fs::create_directories(music);
        return platform::FolderItem(music);
    }
    std::optional<platform::FolderItem> ChooseFolder(const platform::FolderItem &initial) override
    {
        ++dialogs;
        EXPECT_EQ(initial.absolutePath(), music.string());
        if (!chosen)
            return std::nullopt;
        return platform::FolderItem(*chosen);
    }
    // Gives three different answers: an error when the space cannot be read, a success holding no
    // number when the file system tells no size, and a success with the number. The error is
    // looked at first, so freeBytesReadable = false wins over sizeKnown.
    platform::Result<std::optional<std::uint64_t>> FreeBytes(const platform::FolderItem &folder) override
    {
        if (!freeBytesReadable)
            return platform::Error{platform::Error::Code::Io, "Input/output error", folder.absolutePath()};
        if (!sizeKnown)
            return std::optional<std::uint64_t>();
        return std::optional<std::uint64_t>(freeBytes);
    }
    void Message(const std::string &message) override { messages.push_back(message); }
    // A false answer means the user declined, an error that the launch failed, and its text is
    // what the user should see. The question is counted before either, so failed launches count
    // too.
    platform::Result<bool> OpenITunes() override
    {
        ++iTunesQuestions;
        if (!iTunesAnswer)
            return platform::Error{platform::Error::Code::Timeout, "iTunes did not open within 60 seconds.", {}};
        return *iTunesAnswer;
    }
    std::shared_ptr<IITunesImporter> MakeImporter() override { return nullptr; }
    void DeviceGone(const std::string &deviceName) override { gone.push_back(deviceName); }
    std::vector<std::string> gone;
    // Copies nothing: Started in these tests means that the progress step was reached with an
    // exporter, not that a track was written. The importer may be null, as MakeImporter here
    // returns none.
    void ShowProgress(std::shared_ptr<iPodFileExporter> exporter, std::shared_ptr<IITunesImporter> importer,
                      const platform::FolderItem &destination) override
    {
        EXPECT_TRUE(exporter);
        progressDestination = fs::path(destination.absolutePath());
        progressHadImporter = importer != nullptr;
    }
};

// Opens a demo iPod written into a temporary folder and asks for all its tracks. dir is declared
// first and so destroyed last, after the device and the request that refer to files in it.
class CopyStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demoipod::writeDemoIpod(dir / "DEMO-IPOD").ok());
        fs::create_directories(dir / "data");
        auto opened = iPod::CreateiPod(platform::FolderItem(dir / "DEMO-IPOD"), platform::FolderItem(dir / "data"));
        ASSERT_TRUE(opened.ok());
        device = opened.value();
        host.music = dir / "Music";
        request.device = device;
        request.tracks = device->Tracks()->ReturnAllTracks();
        // The exact number of bytes the request needs, which the tests use as the boundary of the
        // space check.
        for (const auto &track : request.tracks)
            needed += track->FileSize().ByteCount();
        // With a need of 0, no amount of free space would be too little, and needed - 1 would wrap
        // round to a huge unsigned number.
        ASSERT_GT(needed, 0u);
    }
    support::TempDir dir;
    std::shared_ptr<iPod> device;
    ScriptedHost host;
    pages::CopyStartRequest request;
    std::uint64_t needed = 0;
};

TEST_F(CopyStart, SpaceCheckAtBelowAndAboveTheNeed)
{
    struct Case {
        std::int64_t extra;
        CopyStartOutcome outcome;
    } cases[] = {
        {1, CopyStartOutcome::Started}, {0, CopyStartOutcome::Started}, {-1, CopyStartOutcome::NotEnoughSpace}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra);
        // A new host for each case keeps the messages and the destination of one case out of the
        // next.
        ScriptedHost fresh;
        // The extras 1, 0 and -1 give Music2, Music1 and Music0, so each case starts with its own
        // folder and its new folder can be "Velistra 1" again.
        fresh.music = dir / ("Music" + std::to_string(c.extra + 1));
        // Added as signed numbers so that -1 takes one byte away: a need of 1000 gives 1001, 1000
        // and 999 free bytes. Exactly enough counts as enough.
        fresh.freeBytes = std::uint64_t(std::int64_t(needed) + c.extra);
        EXPECT_EQ(pages::StartCopy(request, fresh), c.outcome);
        const bool started = c.outcome == CopyStartOutcome::Started;
        EXPECT_EQ(fresh.progressDestination.has_value(), started);
        EXPECT_EQ(fs::exists(fresh.music / "Velistra 1"), started);
        if (!started) {
            ASSERT_EQ(fresh.messages.size(), 1u);
            EXPECT_EQ(fresh.messages[0], pages::NotEnoughSpaceMessage(needed, fresh.freeBytes));
        }
    }
}

// A device pulled out after it was opened is named and nothing is made or started for it.
TEST_F(CopyStart, ADeviceThatHasGoneIsNotCopiedFrom)
{
    // Enough space, so that the missing device is the one reason left for the start to end.
    host.freeBytes = needed;
    fs::rename(dir / "DEMO-IPOD", dir / "PULLED"); // its volume is no longer where it was mounted
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::DeviceGone);
    EXPECT_EQ(host.gone, std::vector<std::string>{"DEMO-IPOD"});
    EXPECT_FALSE(host.progressDestination.has_value());
    EXPECT_FALSE(fs::exists(host.music / "Velistra 1"));
    // An empty mount point, as an unmounted volume leaves, is gone as well.
    fs::create_directories(dir / "DEMO-IPOD");
    // The path exists again but holds no iPod, so a check for the folder alone would let this
    // start through.
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::DeviceGone);
    fs::remove(dir / "DEMO-IPOD");
    fs::rename(dir / "PULLED", dir / "DEMO-IPOD"); // plugged in again
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::Started);
    // One report for each of the two refused starts; the one that succeeded adds none.
    EXPECT_EQ(host.gone.size(), 2u);
}

TEST_F(CopyStart, TheSpaceMessageReadsAsWritten)
{
    // Sizes are in steps of 1000, with no decimal when it would be zero: steps of 1024 would give
    // 1.4 GB and 2.9 MB here.
    EXPECT_EQ(pages::NotEnoughSpaceMessage(1500000000, 3000000),
              "Cannot copy, 1.5 GB of space needed but only 3 MB available. Please make more space available and "
              "try again.");
    EXPECT_EQ(pages::NotEnoughSpaceMessage(1, 0),
              "Cannot copy, 1 Bytes of space needed but only 0 Bytes available. Please make more space available "
              "and try again.");
}

TEST_F(CopyStart, StartsThatEndBeforeCopyingLeaveNoEmptyFolders)
{
    host.freeBytes = 0;
    // Repeated so that a leftover would show: Music must be empty after three refusals, and the
    // start that succeeds must still get the number 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::NotEnoughSpace);
    EXPECT_TRUE(fs::is_empty(host.music));
    host.freeBytes = needed;
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::Started);
    EXPECT_EQ(host.progressDestination, host.music / "Velistra 1");
}

TEST_F(CopyStart, UnreadableFreeSpaceIsNotCalledTooLittleSpace)
{
    host.freeBytesReadable = false;
    // Were the failed reading ignored, this amount would let the copy start.
    host.freeBytes = needed;
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::FreeSpaceUnknown);
    ASSERT_EQ(host.messages.size(), 1u);
    // The message names the new folder, not Music, although that folder has been removed again by
    // the time the start returns.
    EXPECT_EQ(host.messages[0], "The free space of \u201C" + (host.music / "Velistra 1").string() +
                                    "\u201D could not be read: Input/output error");
    EXPECT_FALSE(host.progressDestination);
    EXPECT_TRUE(fs::is_empty(host.music));
}

// FAT mounted through fusefat tells no size at all (0 blocks, 0 free): such a volume is not "too
// small"; the copy starts, and a full disk would end it at its first refused write.
TEST_F(CopyStart, AVolumeThatTellsNoSizeIsNotTooSmall)
{
    // freeBytes is still 0, so the copy starts only if a missing size is kept apart from a size of
    // zero.
    host.sizeKnown = false;
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::Started);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.progressDestination, host.music / "Velistra 1");

    // From here the desktop's own host is asked about a real FAT32 volume. Where none can be made,
    // the test is skipped with the reason, after the scripted part has run.
    std::string whyNot;
    const auto fat =
        support::ScratchVolume::make(support::ScratchVolume::Kind::Fat32, dir.path(), dir / "FAT", "NOSIZE", whyNot);
    if (!fat)
        GTEST_SKIP() << whyNot;
    pages::DesktopCopyStartHost desktop(nullptr);
    const auto free = desktop.FreeBytes(platform::FolderItem(fat->root()));
    ASSERT_TRUE(free.ok()) << free.error().describe();
    // The value is read for the message only when the expectation fails, which is when there is
    // one.
    EXPECT_FALSE(free.value().has_value()) << *free.value();
    // The counterpart: an ordinary folder does tell its size, so the host does not answer
    // "unknown" for everything.
    const auto here = desktop.FreeBytes(platform::FolderItem(dir.path()));
    ASSERT_TRUE(here.ok());
    EXPECT_TRUE(here.value().has_value());
}

TEST_F(CopyStart, TheAdvancedCopyAsksForAFolder)
{
    request.chooseFolder = true;
    host.freeBytes = needed;

    host.chosen.reset(); // cancelled: nothing made, nothing shown
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::FolderNotChosen);
    EXPECT_TRUE(fs::is_empty(host.music));
    EXPECT_TRUE(host.messages.empty());

    host.chosen = host.music / "." / ""; // Music itself, named another way: a new folder in it
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::Started);
    EXPECT_EQ(host.progressDestination, host.music / "Velistra 1");

    const fs::path other = dir / "Elsewhere";
    fs::create_directories(other);
    // A folder that already holds something is still used as it is, with no numbered folder made
    // inside it.
    support::writeFile(other / "mine.txt", "kept");
    host.chosen = other;
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::Started);
    EXPECT_EQ(host.progressDestination, other);
    // One dialog for each start so far: the cancelled one, Music and Elsewhere.
    EXPECT_EQ(host.dialogs, 3);

    // A chosen folder that was there before stays, even when the start ends at the space check.
    const fs::path empty = dir / "EmptyChoice";
    fs::create_directories(empty);
    host.chosen = empty;
    host.freeBytes = 0;
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::NotEnoughSpace);
    EXPECT_TRUE(fs::is_directory(empty));
}

TEST_F(CopyStart, AnImportAsksForITunesEveryTimeAndSaysWhyItCouldNotOpen)
{
    request.toiTunes = true;
    request.chooseFolder = true; // an import never asks for a folder
    host.freeBytes = needed;

    host.iTunesAnswer = false; // declined: no message, no folder left
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::iTunesNotOpened);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(fs::is_empty(host.music));

    host.iTunesAnswer.reset(); // the launch failed: the user is told why
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::iTunesNotOpened);
    // The declined start before added no message, so the single one comes from the failed launch.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "iTunes did not open within 60 seconds.");

    host.iTunesAnswer = true;
    EXPECT_EQ(pages::StartCopy(request, host), CopyStartOutcome::Started);
    EXPECT_EQ(host.dialogs, 0);
    // Three starts, three questions: neither a refusal nor a failure is remembered for the next
    // start.
    EXPECT_EQ(host.iTunesQuestions, 3);
    EXPECT_EQ(host.progressDestination, host.music / "Velistra 1");
}

} // namespace
