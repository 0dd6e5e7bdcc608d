// Whole copy runs over a real (small) iPod volume: the edge cases of the run as one table, then
// hostile device paths and destinations, and the faults a copy meets on the way.

#include "CopyFixture.h"

#include "FakeScriptHost.h"
#include "copy/iPodFileExporter.h"
#include "copy/iTunesSDKImporter.h"
#include "devicedb/DeviceDouble.h"
#include "devicedb/Playlist.h"
#include "devicedb/Track.h"
#include "itunes/ScriptHost.h"
#include "itunes/iTunesAppScripts.h"
#include "platform/Settings.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using copytest::listing;
using copytest::RecordingImporter;
using copytest::ScriptedPrompt;
using copytest::TestDevice;
using copytest::TestTrack;
using platform::FolderItem;
using Rule = FilenameCollisionBehavior;

namespace {

std::vector<TestTrack> fourTracks()
{
    // Track n must stay at index n - 1, because the tests look up a track's file and bytes that
    // way. Tracks 1 and 2 share the folder A/B, the others have one each.
    return {{1, "One", "A", "B", ":iPod_Control:Music:F00:T1.mp3", "one bytes"},
            {2, "Two", "A", "B", ":iPod_Control:Music:F00:T2.mp3", "two bytes"},
            {3, "Three", "A", "C", ":iPod_Control:Music:F01:T3.mp3", "three bytes"},
            {4, "Four", "D", "E", ":iPod_Control:Music:F01:T4.mp3", "four bytes"}};
}

// Raising is the recording importer told to throw; iTunesOwnCopy is the real importer talking to a
// fake script host.
enum class Importer { None, Recording, Raising, iTunesOwnCopy };

// One row of the table: the inputs first, then what must hold after the run. The cases use
// designated initialisers, which C++ accepts only in the order of declaration, so a new field has
// to be placed with that in mind.
struct RunCase {
    const char *name;
    std::vector<std::int32_t> chosen;
    std::vector<std::vector<std::int32_t>> playlists; // none: track mode
    Rule rule = Rule::Skip;
    std::vector<std::string> existing; // the user's files before the run
    std::vector<FileCopyPromptAnswer> answers;
    bool promptStops = false; // the question ends with Stopped (Stop pressed, or quitting)
    Importer importer = Importer::None;
    std::int32_t lostAtFinish = 0; // imports iTunes could not keep at the end of the run
    // Progress events count from 1, so the default 0 never stops a run.
    int stopAtProgress = 0;
    std::vector<std::int32_t> missingOnDevice;
    // What must hold afterwards.
    std::string summary;
    // The single entry "<gone>" means that the destination folder itself must no longer exist.
    std::vector<std::string> files; // the destination's listing
    int progress = 0;
    int asked = 0;
    // W and K stand for the LocalCopy value passed with the file: W for WrittenByThisRun, K for
    // anything else.
    std::vector<std::string> imports; // "file:W" (this run's copy) or "file:K"
    // One entry for each failed track, in the order of the failures; imports lost at the finish
    // are counted as errors but add no event.
    std::vector<std::string> events;  // usage events, by name
};

const std::vector<RunCase> &runCases()
{
    static const std::vector<RunCase> cases = {
        {.name = "no tracks", .summary = "No files were copied", .files = {}},
        {.name = "track mode copies in order",
         .chosen = {3, 1},
         .summary = "Copied 2 files",
         .files = {"A/", "A/B/", "A/B/One.mp3", "A/C/", "A/C/Three.mp3"},
         .progress = 2},
        {.name = "skip with an importer leaves the user's file and imports nothing for it",
         .chosen = {1, 2},
         .existing = {"A/B/One.mp3"},
         .importer = Importer::Recording,
         .summary = "Imported 1 file",
         .files = {"A/", "A/B/", "A/B/One.mp3", "A/B/Two.mp3"},
         .progress = 2,
         .imports = {"Two.mp3:W"}},
        {.name = "prompt answered rename and apply to all is asked once",
         .chosen = {1, 2},
         .rule = Rule::Prompt,
         .existing = {"A/B/One.mp3", "A/B/Two.mp3"},
         .answers = {{Rule::Rename, true}},
         .summary = "Copied 2 files",
         .files = {"A/", "A/B/", "A/B/One.mp3", "A/B/One1.mp3", "A/B/Two.mp3", "A/B/Two1.mp3"},
         .progress = 2,
         .asked = 1},
        {.name = "prompt answered skip once asks again at the next clash",
         .chosen = {1, 2},
         .rule = Rule::Prompt,
         .existing = {"A/B/One.mp3", "A/B/Two.mp3"},
         .answers = {{Rule::Skip, false}, {Rule::Rename, false}},
         .summary = "Copied 1 file",
         .files = {"A/", "A/B/", "A/B/One.mp3", "A/B/Two.mp3", "A/B/Two1.mp3"},
         .progress = 2,
         .asked = 2},
        {.name = "stop while the name-clash question is open",
         .chosen = {1, 2, 3},
         .rule = Rule::Prompt,
         .existing = {"A/B/One.mp3"},
         .promptStops = true,
         .summary = "No files were copied",
         .files = {"A/", "A/B/", "A/B/One.mp3"},
         .progress = 1,
         .asked = 1},
        {.name = "the same track chosen twice is copied once",
         .chosen = {1, 1},
         .importer = Importer::Recording,
         .summary = "Imported 1 file",
         .files = {"A/", "A/B/", "A/B/One.mp3"},
         .progress = 1,
         .imports = {"One.mp3:W"}},
        {.name = "playlist mode: one track in three playlists",
         .chosen = {1},
         .playlists = {{1, 2}, {2, 1}, {1}},
         .importer = Importer::Recording,
         .summary = "Imported 1 file",
         .files = {"A/", "A/B/", "A/B/One.mp3"},
         .progress = 1,
         .imports = {"One.mp3:W", "One.mp3:K", "One.mp3:K"}},
        {.name = "playlist mode copies chosen tracks no playlist holds after the playlists",
         .chosen = {4, 1},
         .playlists = {{1}},
         .importer = Importer::Recording,
         .summary = "Imported 2 files",
         .files = {"A/", "A/B/", "A/B/One.mp3", "D/", "D/E/", "D/E/Four.mp3"},
         .progress = 2,
         .imports = {"One.mp3:W", "Four.mp3:W"}},
        // Stop pressed as the third track starts: that track is abandoned, the run reports.
        {.name = "stop after the second track",
         .chosen = {1, 2, 3, 4},
         .stopAtProgress = 3,
         .summary = "Copied 2 files",
         .files = {"A/", "A/B/", "A/B/One.mp3", "A/B/Two.mp3"},
         .progress = 3},
        {.name = "stop in playlist mode",
         .chosen = {1, 2, 3},
         .playlists = {{1, 2}, {3}},
         .stopAtProgress = 2,
         .summary = "Copied 1 file",
         .files = {"A/", "A/B/", "A/B/One.mp3"},
         .progress = 2},
        {.name = "a failed byte copy counts as failed and is not imported",
         .chosen = {1, 2},
         .importer = Importer::Recording,
         .missingOnDevice = {2},
         .summary = "Imported 1 file with 1 error",
         .files = {"A/", "A/B/", "A/B/One.mp3"},
         .progress = 2,
         .imports = {"One.mp3:W"},
         .events = {"iPodFileExporter.CopyTrackError"}},
        {.name = "every copy failing says so",
         .chosen = {1, 2},
         .missingOnDevice = {1, 2},
         .summary = "No files were copied with 2 errors",
         .files = {},
         .progress = 2,
         .events = {"iPodFileExporter.CopyTrackError", "iPodFileExporter.CopyTrackError"}},
        // A failed import is no import: the copies stay, and the line never reads "Imported".
        {.name = "an importer that raises counts every track copied and failed",
         .chosen = {1, 3},
         .importer = Importer::Raising,
         .summary = "No files were imported with 2 errors",
         .files = {"A/", "A/B/", "A/B/One.mp3", "A/C/", "A/C/Three.mp3"},
         .progress = 2,
         .imports = {"One.mp3:W", "Three.mp3:W"},
         .events = {"iPodFileExporter.PerformTracksCopyError", "iPodFileExporter.PerformTracksCopyError"}},
        {.name = "imports iTunes cannot keep at the end are errors",
         .chosen = {1, 2, 3},
         .importer = Importer::Recording,
         .lostAtFinish = 2,
         .summary = "Imported 1 file with 2 errors",
         .files = {"A/", "A/B/", "A/B/One.mp3", "A/B/Two.mp3", "A/C/", "A/C/Three.mp3"},
         .progress = 3,
         .imports = {"One.mp3:W", "Two.mp3:W", "Three.mp3:W"}},
        {.name = "iTunes keeping its own copy removes the local copies and the destination",
         .chosen = {1, 3},
         .playlists = {{1, 3}, {3}},
         .importer = Importer::iTunesOwnCopy,
         .summary = "Imported 2 files",
         .files = {"<gone>"},
         .progress = 2},
    };
    return cases;
}

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class CopyRun : public ::testing::TestWithParam<RunCase> {};

// Sets up device, destination, prompt and importer from the case, runs one copy, then compares
// everything the run leaves behind: the summary, the files, the calls, the events and the log.
TEST_P(CopyRun, EndsAsTheCaseSays)
{
    const RunCase &c = GetParam();
    support::RecordedUsage usage;
    std::vector<copytest::TestPlaylist> lists;
    // The size is read before the push, so the names run from "List 1".
    for (const auto &ids : c.playlists)
        lists.push_back({"List " + std::to_string(lists.size() + 1), false, ids});
    TestDevice device(fourTracks(), lists);
    // The files go only after the database is written, so the device still knows these tracks and
    // the copy fails when it reads them.
    for (std::int32_t id : c.missingOnDevice)
        fs::remove(device.fileOf(fourTracks()[static_cast<std::size_t>(id - 1)]));
    support::TempDir home;
    // The destination lies one level below the temporary folder, so the run can remove it without
    // touching home, which also holds the iTunes copy.
    const fs::path destination = home / "Velistra 1";
    fs::create_directories(destination);
    for (const std::string &file : c.existing)
        support::writeFile(destination / file, std::string("the user's own"));

    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.tracks(c.chosen));
    PlaylistArray playlists;
    // The device has a master playlist that the fixture added; handing it over would turn a track
    // mode case into a playlist run.
    for (const auto &p : device.playlists())
        if (!p->IsMaster() && !c.playlists.empty())
            playlists.push_back(p);
    exporter.SetPlaylistsToCopy(playlists);

    ScriptedPrompt prompt;
    for (const auto &a : c.answers)
        prompt.answers.emplace_back(a);
    // The error follows the scripted answers, so it reaches the question after them, here the
    // first.
    if (c.promptStops)
        prompt.answers.emplace_back(platform::makeError(platform::Error::Code::Stopped, "stopped"));
    exporter.FileCopyPrompt = &prompt;
    // Set for each case, yet the folder may disappear only when iTunes keeps its own copies.
    exporter.DestinationCreatedForRun = true;

    int progress = 0;
    // The event comes before the track is copied: stopping at the third one leaves two tracks
    // copied while progress reads 3.
    exporter.ProgressEvent = [&](const Track &) {
        if (++progress == c.stopAtProgress)
            exporter.StopCopying();
    };
    std::vector<std::string> completed;
    exporter.Completed = [&](const std::string &line) { completed.push_back(line); };

    RecordingImporter recording;
    recording.throwOnImport = c.importer == Importer::Raising;
    recording.lostAtFinish = c.lostAtFinish;
    auto host = std::make_shared<fixtures::FakeScriptHost>();
    std::unique_ptr<iTunesSDKImporter> sdk;
    IITunesImporter *importer = nullptr;
    if (c.importer == Importer::Recording || c.importer == Importer::Raising)
        importer = &recording;
    // The import is answered with a file outside the destination, which tells the real importer
    // that iTunes holds its own copy. That makes the local copies superfluous, and the run removes
    // them and then the folder.
    if (c.importer == Importer::iTunesOwnCopy) {
        support::writeFile(home / "iTunes Media" / "own.mp3", std::string("iTunes' copy"));
        host->answers.emplace("importtrack", std::string("\"TRACK1\""));
        host->answers.emplace("createplaylist", std::string("PLAYLIST1"));
        host->answers.emplace("returnfilepath", (home / "iTunes Media" / "own.mp3").string());
        // The fake host has to be in place before the importer is built and makes its first call.
        itunes::installScriptHost(host);
        itunes::iTunesAppScripts::Close();
        sdk = std::make_unique<iTunesSDKImporter>();
        importer = sdk.get();
    }

    std::vector<std::string> logged;
    // The lambda limits the log recording to the run itself, so messages from the checks below
    // cannot get into logged.
    const auto result = [&] {
        support::RecordedProgramLog programLog(logged);
        return exporter.PerformCopy(FolderItem(destination), "[Artist]:[Album]:[Title]", importer, c.rule);
    }();
    // The script host is shared by the whole process, so it is taken out before the checks, where
    // a failed ASSERT would leave the test early.
    itunes::installScriptHost(nullptr);
    itunes::iTunesAppScripts::Close();

    EXPECT_EQ(result->ToString(), c.summary);
    // Comparing with a list of one also shows that Completed was called exactly once, with the
    // same line as the result.
    EXPECT_EQ(completed, std::vector<std::string>{c.summary});
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(static_cast<int>(prompt.asked.size()), c.asked);
    // The folder's absence needs a check of its own, because listing gives an empty list for a
    // missing folder and for an empty one.
    if (c.files == std::vector<std::string>{"<gone>"})
        EXPECT_FALSE(fs::exists(destination));
    else
        EXPECT_EQ(listing(destination), c.files);
    // Whatever the rule, a file that was there before the run keeps its content; a renamed copy
    // goes beside it, One1.mp3 next to One.mp3.
    for (const std::string &file : c.existing)
        EXPECT_EQ(support::readFile(destination / file), "the user's own") << file;
    std::vector<std::string> imports;
    // With the real importer the recorder has no calls, so this list stays empty for that case, as
    // its row says.
    for (const auto &call : recording.calls)
        if (call.what == "import")
            imports.push_back(call.value +
                              (call.localCopy == IITunesImporter::LocalCopy::WrittenByThisRun ? ":W" : ":K"));
    EXPECT_EQ(imports, c.imports);
    if (c.importer == Importer::iTunesOwnCopy) {
        EXPECT_EQ(support::readFile(home / "iTunes Media" / "own.mp3"), "iTunes' copy");
        int added = 0;
        // The comparison adds 1 for each matching call: one for track 1 and two for track 3.
        for (const auto &call : host->calls)
            added += call.handler == "addtracktoplaylist";
        EXPECT_EQ(added, 3); // track 1 into the first list, track 3 into both
    }
    std::vector<std::string> events;
    for (const auto &[name, detail] : usage.log->events) {
        events.push_back(name);
        // Title, id and the device path lead every detail, one per line.
        EXPECT_NE(detail.find("\n"), std::string::npos) << detail;
    }
    // The order counts as well: failures are reported as the tracks are reached.
    EXPECT_EQ(events, c.events);
    // Each failed track's reason is in the program log: the track, its device path, the error.
    ASSERT_EQ(logged.size(), c.events.size());
    for (const std::string &entry : logged) {
        EXPECT_NE(entry.find("Device path: iPod_Control:Music:"), std::string::npos) << entry;
        EXPECT_GT(entry.size(), entry.find(". Error: ") + 9) << entry;
    }
    // Copied files hold the device's bytes.
    for (const auto &[track, file] : result->TracksCopied()) {
        // When iTunes keeps its own copies, the result still names the local files although the
        // run has deleted them, so those are passed over.
        if (file.exists()) {
            EXPECT_EQ(support::readFile(file.path()), fourTracks()[static_cast<std::size_t>(track->Id() - 1)].bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyRun, ::testing::ValuesIn(runCases()),
                         [](const ::testing::TestParamInfo<RunCase> &info) {
                             // GoogleTest takes only letters, digits and underscores in a test
                             // name, so "no tracks" becomes "no_tracks". Two cases that differ
                             // only in punctuation would get the same name, which it refuses.
                             std::string name;
                             // The cast is needed because isalnum is undefined for a negative
                             // char.
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace

// A copied track is the user's file like any other: readable as cp would make it (0666 and
// 0777 less the umask), not only by its owner.
TEST(CopyModes, FilesAndFoldersTakeTheUmask)
{
    // With umask 0022, a file gets 0666 less 0022 = 0644 and a folder 0777 less 0022 = 0755.
    struct Case {
        mode_t umask, file, folder;
    } cases[] = {{0022, 0644, 0755}, {0077, 0600, 0700}, {0002, 0664, 0775}};
    // Built before the umask changes, so only the copies are made under it.
    TestDevice device(fourTracks(), {});
    for (const Case &c : cases) {
        // The trace shows the number in decimal: 0022 reads as 18 and 0077 as 63.
        SCOPED_TRACE(std::to_string(c.umask));
        support::TempDir home;
        // The umask belongs to the whole process. It is put back straight after the copy, before
        // an ASSERT can end the test and leave it changed for the others.
        const mode_t before = ::umask(c.umask);
        iPodFileExporter exporter(device.device);
        exporter.SetTracksToCopy(device.tracks({1}));
        const auto result =
            exporter.PerformCopy(FolderItem(home.path()), "[Artist]:[Album]:[Title]", nullptr, Rule::Skip);
        ::umask(before);
        // Stops here if nothing was copied, since the stat below needs the file.
        ASSERT_EQ(result->ToString(), "Copied 1 file");
        struct stat st {};
        ASSERT_EQ(::stat((home / "A/B/One.mp3").c_str(), &st), 0);
        // The mask removes the file type bits and keeps the permissions together with the set-id
        // and sticky bits, so none of those may be set either.
        EXPECT_EQ(st.st_mode & 07777, c.file);
        // Both levels are checked, because the run creates the artist's folder as well as the
        // album's.
        for (const char *folder : {"A", "A/B"}) {
            ASSERT_EQ(::stat((home / folder).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.folder) << folder;
        }
    }
}

// Renaming that finds no free name fails the track as its loop fails one: the loop's usage
// event, counted as failed, nothing written over the user's file.
TEST(CopyRename, NoFreeNameIsReportedWithTheLoopsEvent)
{
    struct NoFreeName : iPodFileExporter {
        using iPodFileExporter::iPodFileExporter;
        // An empty item is the answer for "no free name"; overriding the search saves filling the
        // folder with every possible name.
        FolderItem GetNewFileNameForFile(const FolderItem &) const override { return {}; }
    };
    // Track mode and playlist mode copy in separate loops, each with its own event name, so the
    // failure is provoked in both.
    for (const bool playlistMode : {false, true}) {
        SCOPED_TRACE(playlistMode ? "playlist mode" : "track mode");
        support::RecordedUsage usage;
        TestDevice device(fourTracks(), {{"List", false, {1, 2}}});
        support::TempDir home;
        // Only track 1 meets an existing file. Track 2 must still be copied after the failure,
        // which gives one file and one error.
        support::writeFile(home / "A/B/One.mp3", std::string("the user's own"));
        NoFreeName exporter(device.device);
        exporter.SetTracksToCopy(device.tracks({1, 2}));
        // The fixture puts its master playlist first, so the last one on the device is "List".
        if (playlistMode)
            exporter.SetPlaylistsToCopy({device.playlists().back()});
        const auto result =
            exporter.PerformCopy(FolderItem(home.path()), "[Artist]:[Album]:[Title]", nullptr, Rule::Rename);
        EXPECT_EQ(result->ToString(), "Copied 1 file with 1 error");
        // An ASSERT because the lines below read the first event; exactly one also means that the
        // failure is not reported twice.
        ASSERT_EQ(usage.log->events.size(), 1u);
        EXPECT_EQ(usage.log->events[0].first, playlistMode ? "iPodFileExporter.PerformPlaylistCopyError"
                                                           : "iPodFileExporter.PerformTracksCopyError");
        // Title, id and device path, one per line; the path has lost the leading colon that the
        // database stores.
        EXPECT_EQ(usage.log->events[0].second, "One\n1\niPod_Control:Music:F00:T1.mp3");
        EXPECT_EQ(support::readFile(home / "A/B/One.mp3"), "the user's own");
    }
}
