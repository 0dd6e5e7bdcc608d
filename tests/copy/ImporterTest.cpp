// The iTunes importer over the handler library: what it sends for one file, when it removes
// the local copy, and where a failed step leaves things. Then a whole import of the demo
// device into a fresh library of the iTunes stand-in, read back by the program's reader and by
// Python's plistlib.

#include "CopyFixture.h"

#include "FakeScriptHost.h"
#include "Fixtures.h"
#include "copy/iPodFileExporter.h"
#include "copy/iTunesSDKImporter.h"
#include "demoipod/DemoIpod.h"
#include "devicedb/Playlist.h"
#include "devicedb/Track.h"
#include "itunes/PropertyList.h"
#include "itunes/ScriptHost.h"
#include "itunes/iTunesAppScripts.h"
#include "itunes/iTunesClass.h"
#include "itunes/iTunesSpecialFolder.h"
#include "itunes_host/StandInHost.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "support/FileSizeLimit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace fs = std::filesystem;
using copytest::TestDevice;
using copytest::TestTrack;
using platform::FolderItem;
using LocalCopy = IITunesImporter::LocalCopy;

namespace {

// Gives each test a device with two tracks, a scripted host in place of iTunes, and two files on
// disk: local plays the copy made by the run, elsewhere the file iTunes holds. A test puts answers
// into host under the handler's name, runs an importer, then checks host->calls and what became of
// the two files.
class WithFakeiTunes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The installed host and the handler library are reached through static calls and so
        // outlive a single test. Close comes after the new host is in place, so that handlers
        // compiled for an earlier host are not used against this one.
        itunes::installScriptHost(host);
        itunes::iTunesAppScripts::Close();
        // The two files differ in content, so a test can tell which one it is looking at even
        // where paths or links lead to the same name. Their folders do not exist yet, so writeFile
        // has to make them.
        support::writeFile(local, std::string("our copy"));
        support::writeFile(elsewhere, std::string("iTunes' copy"));
    }
    void TearDown() override
    {
        // Close comes first, while the host it belongs to is still installed. An importer made by
        // runImporter is destroyed later still, with the fixture itself, when no host is installed
        // any more.
        itunes::iTunesAppScripts::Close();
        itunes::installScriptHost(nullptr);
    }
    // Makes the importer on first use, after SetUp has installed the host, and hands out the same
    // one for the rest of the test. A test that counts imports since the last save needs this,
    // because that count must carry over from call to call.
    iTunesSDKImporter &runImporter()
    {
        if (!m_importer)
            m_importer = std::make_unique<iTunesSDKImporter>();
        return *m_importer;
    }
    // Returns the handler names in the order they were called, so a test can check the exact
    // sequence and thereby also that nothing else was sent.
    std::vector<std::string> handlers()
    {
        std::vector<std::string> out;
        for (const auto &call : host->calls)
            out.push_back(call.handler);
        return out;
    }

    // The last two numbers of a track are its rating and play count. Track 1 has 60 and 7; track 2
    // has a rating of 140, above the 100 at which iTunes' scale ends, and no plays.
    TestDevice device{{{1, "T", "A", "B", ":iPod_Control:Music:F00:T1.mp3", "x", 1, 60, 7},
                       {2, "U", "A", "B", ":iPod_Control:Music:F00:T2.mp3", "x", 1, 140, 0}},
                      {}};
    // Shared with the installed script host, so a test can change answers and read counters while
    // the importer is using it.
    std::shared_ptr<fixtures::FakeScriptHost> host = std::make_shared<fixtures::FakeScriptHost>();
    support::TempDir dir;
    fs::path local = dir / "out" / "T.mp3";
    fs::path elsewhere = dir / "iTunes" / "T.mp3";
    std::unique_ptr<iTunesSDKImporter> m_importer;
};

TEST_F(WithFakeiTunes, SendsRatingAndPlayCountForTheNewTrack)
{
    // The answer carries its own quotation marks, as a script result can. The importer must strip
    // them, since the later calls are expected to name the track ABC without quotes.
    host->answers.emplace("importtrack", std::string("\"ABC\""));
    iTunesSDKImporter importer;
    auto first = importer.ImportFile(FolderItem(local), *device.track(1), LocalCopy::WrittenByThisRun);
    ASSERT_TRUE(first.ok()) << first.error().describe();
    EXPECT_EQ(first->path(), local) << "iTunes names no file: ours stays";
    ASSERT_TRUE(importer.ImportFile(FolderItem(local), *device.track(2), LocalCopy::WrittenByThisRun).ok());
    std::vector<std::vector<std::string>> sent;
    for (const auto &call : host->calls)
        if (call.handler == "setrating" || call.handler == "setplayedcount")
            sent.push_back(call.parameters);
    // The rating goes out before the play count, each with the track's persistent ID. Track 1
    // gives 60 and 7. Track 2's 140 is sent as 0, not cut down to 100, and its play count of 0 is
    // sent too, not skipped.
    const std::vector<std::vector<std::string>> expected = {{"ABC", "60"}, {"ABC", "7"}, {"ABC", "0"}, {"ABC", "0"}};
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(fs::exists(local));
}

// An add that gives no persistent ID failed: nothing more is sent and our copy stays.
TEST_F(WithFakeiTunes, AnEmptyPersistentIdIsAFailedImport)
{
    // importtrack is left without an answer, which gives the empty ID. A location is scripted all
    // the same: an importer that went on regardless would find iTunes' file elsewhere and remove
    // the local copy, which the checks below would show.
    host->answers.emplace("returnfilepath", elsewhere.string());
    iTunesSDKImporter importer;
    const auto imported = importer.ImportFile(FolderItem(local), *device.track(1), LocalCopy::WrittenByThisRun);
    EXPECT_FALSE(imported.ok());
    EXPECT_EQ(handlers(), std::vector<std::string>{"importtrack"});
    EXPECT_EQ(support::readFile(local), "our copy");
}

// Our copy goes only when iTunes holds the track in another existing regular file and the copy
// is this run's own.
TEST_F(WithFakeiTunes, RemovesOnlyItsOwnCopyOfAFileiTunesKeepsElsewhere)
{
    // These locations differ from local as paths, yet three of them must not count as another
    // file: the symbolic link and the hard link lead to the very same data, and the folder is no
    // regular file. Comparing path strings would not be enough.
    fs::create_directories(dir / "links");
    fs::create_symlink(local, dir / "links" / "to-ours.mp3");
    fs::create_hard_link(local, dir / "links" / "hard-ours.mp3");
    fs::create_directories(dir / "links" / "folder.mp3");
    // The one case that removes the file comes last. Once local is deleted and written anew it is
    // a different file, and hard-ours.mp3 would no longer be a link to it.
    const struct {
        const char *name;
        fs::path location;
        LocalCopy localCopy;
        bool removed;
    } cases[] = {
        {"same file", local, LocalCopy::WrittenByThisRun, false},
        {"a link to our copy", dir / "links" / "to-ours.mp3", LocalCopy::WrittenByThisRun, false},
        {"a hard link to our copy", dir / "links" / "hard-ours.mp3", LocalCopy::WrittenByThisRun, false},
        {"a folder", dir / "links" / "folder.mp3", LocalCopy::WrittenByThisRun, false},
        {"a missing file", dir / "nothing.mp3", LocalCopy::WrittenByThisRun, false},
        {"another file, not ours to remove", elsewhere, LocalCopy::KeepAlways, false},
        {"another file", elsewhere, LocalCopy::WrittenByThisRun, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // emplace does not replace an entry that is already there, so without this the location of
        // the previous case would stay in force.
        host->answers.clear();
        host->answers.emplace("importtrack", std::string("ID"));
        host->answers.emplace("returnfilepath", c.location.string());
        iTunesSDKImporter importer;
        const auto imported = importer.ImportFile(FolderItem(local), *device.track(1), c.localCopy);
        ASSERT_TRUE(imported.ok());
        EXPECT_EQ(fs::exists(local), !c.removed);
        // The returned path says where iTunes keeps the track, whether or not the local copy was
        // removed: with KeepAlways it is elsewhere although local still exists. For the links, the
        // folder and the missing file it falls back to local.
        EXPECT_EQ(imported->path(), c.location == elsewhere ? elsewhere : local);
        EXPECT_EQ(support::readFile(elsewhere), "iTunes' copy");
        // Puts back the copy a case may have removed, so that the next one starts from the same
        // state.
        support::writeFile(local, std::string("our copy"));
    }
}

// A playlist that cannot be made sends later files to the library, not to the previous list.
TEST_F(WithFakeiTunes, APlaylistThatCannotBeMadeLeavesTracksInTheLibrary)
{
    host->answers.emplace("importtrack", std::string("ID"));
    host->answers.emplace("createplaylist", std::string("FIRST"));
    iTunesSDKImporter importer;
    importer.SetActivePlaylist("Road Trip");
    EXPECT_EQ(importer.ActivePlaylistPersistentID(), "FIRST");
    // The old answer has to be erased before the error goes in under the same name, or FIRST would
    // be given out again.
    host->answers.erase("createplaylist");
    host->answers.emplace("createplaylist", platform::makeError(platform::Error::Code::Failed, "iTunes said no"));
    importer.SetActivePlaylist("Quiet Evening");
    // The failed call must clear the ID of Road Trip. If it stayed, the import below would add the
    // track to that playlist.
    EXPECT_EQ(importer.ActivePlaylistPersistentID(), "");
    ASSERT_TRUE(importer.ImportFile(FolderItem(local), *device.track(1), LocalCopy::WrittenByThisRun).ok());
    for (const auto &call : host->calls)
        EXPECT_NE(call.handler, "addtracktoplaylist");
    importer.SetActivePlaylist("");
    EXPECT_EQ(importer.ActivePlaylistPersistentID(), "");
}

// After FinishImport the next import compiles the handlers again.
TEST_F(WithFakeiTunes, ImportsAgainAfterFinishing)
{
    host->answers.emplace("importtrack", std::string("ID"));
    iTunesSDKImporter importer;
    importer.FinishImport();
    EXPECT_TRUE(importer.ImportFile(FolderItem(local), *device.track(1), LocalCopy::WrittenByThisRun).ok());
    // One compile came before FinishImport and one for the import after it.
    EXPECT_EQ(host->compiles, 2);
    // The flag alone would change nothing for handlers that are already compiled. FinishImport
    // drops them, so the next use has to compile and meets the failure, which comes back as a
    // failed result.
    host->failCompile = true;
    importer.FinishImport();
    EXPECT_FALSE(importer.CanImport());
    EXPECT_FALSE(importer.ImportFile(FolderItem(local), *device.track(1), LocalCopy::WrittenByThisRun).ok());
}

// iTunes writes its library at the end of the run and every interval during a long one; an
// import iTunes took counts as kept only once a write succeeded after it.
TEST_F(WithFakeiTunes, SavesTheLibraryAtTheEndAndEveryInterval)
{
    host->answers.emplace("importtrack", std::string("ID"));
    platform::TimePoint clock = platform::now();
    // The lambda holds clock by reference, so adding to the variable moves the program's time and
    // no real waiting is needed.
    platform::setClockForTests([&] { return clock; });
    // Restores the real clock on every way out, including an ASSERT that returns early. It is
    // declared after clock and so is destroyed before it, which keeps the installed lambda from
    // outliving the variable it refers to.
    struct RestoreClock {
        ~RestoreClock() { platform::setClockForTests({}); }
    } restore;
    const auto import = [&] {
        return runImporter().ImportFile(FolderItem(local), *device.track(1), LocalCopy::WrittenByThisRun).ok();
    };

    ASSERT_TRUE(import());
    ASSERT_TRUE(import());
    EXPECT_EQ(host->saves, 0) << "within the interval nothing is written";
    // Exactly one interval has passed, and that is already enough: the third import triggers the
    // write, which covers all three. The KeepAlways import after it falls into the new interval
    // and writes nothing.
    clock += iTunesSDKImporter::kSaveInterval;
    ASSERT_TRUE(import());
    EXPECT_EQ(host->saves, 1);
    ASSERT_TRUE(runImporter().ImportFile(FolderItem(local), *device.track(2), LocalCopy::KeepAlways).ok());

    host->failSave = true; // a failed write keeps the imports for the next one
    clock += iTunesSDKImporter::kSaveInterval;
    ASSERT_TRUE(import());
    // saves counts attempts, failed ones included. The failed attempt also starts a new interval,
    // since the next import, at the same clock time, does not try again.
    EXPECT_EQ(host->saves, 2);
    ASSERT_TRUE(import());
    // The two are the imports made since failSave was set. The KeepAlways import also came after
    // the last good write but is left out, as its file was not written by this run.
    EXPECT_EQ(runImporter().FinishImport(), 2) << "two imports since the last good write; a re-add is none";
    EXPECT_EQ(host->saves, 3);
    EXPECT_EQ(host->discards, 1) << "what is reported lost must not be written later";

    host->failSave = false;
    ASSERT_TRUE(import());
    // The two lost imports were settled by the discard, so this run starts from nothing: its one
    // import is written by the fourth save and none is reported lost.
    EXPECT_EQ(runImporter().FinishImport(), 0);
    EXPECT_EQ(host->saves, 4);
}

// Has a Python script read the library and print it as JSON, so the check does not rest on the
// program's own reader. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value; after a failure, output that is not JSON becomes an empty object, and the
// caller's track count then fails.
QJsonObject readWithPlistlib(const fs::path &file)
{
    QProcess python;
    python.start(VELISTRA_PYTHON,
                 {VELISTRA_SOURCE_DIR "/tests/itunes_host/read_library.py", QString::fromStdString(file.string())});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The whole "Import To iTunes" road: the demo device into a fresh stand-in library, every
// track with its rating and play count, every playlist with its tracks, the master playlist
// under its label.
TEST(ImportToStandIn, LibraryHoldsEveryTrackAndPlaylist)
{
    support::TempDir home;
    // All iTunes folders are placed under the temporary home, which keeps the test away from the
    // library of whoever runs it.
    const auto folders = itunes::iTunesFolders::underHome(FolderItem(home.path()));
    auto host = std::make_shared<itunes_host::StandInHost>(folders);
    itunes::installScriptHost(host);
    itunes::iTunesAppScripts::Close();
    ASSERT_TRUE(host->Launch(itunes::iTunesSpecialFolder::iTunesApplication(folders)).ok());

    ASSERT_TRUE(demoipod::writeDemoIpod(home / "volumes" / "DEMO").ok());
    fs::create_directories(home / "data");
    auto opened = iPod::CreateiPod(FolderItem(home / "volumes" / "DEMO"), FolderItem(home / "data"));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    const auto device = opened.value();
    const fs::path destination = home / "Music" / "Velistra 1";
    fs::create_directories(destination);

    iPodFileExporter exporter(device);
    exporter.SetTracksToCopy(device->Tracks()->ReturnAllTracks());
    exporter.SetPlaylistsToCopy(device->Playlists()->Playlists());
    iTunesSDKImporter importer;
    const auto result = exporter.PerformCopy(FolderItem(destination), "[Artist]:[Album]:[Title]", &importer,
                                             FilenameCollisionBehavior::Rename);
    // The host is uninstalled before the checks below, so that an ASSERT that returns early does
    // not leave it installed for later tests.
    itunes::iTunesAppScripts::Close();
    itunes::installScriptHost(nullptr);

    const auto &tracks = device->Tracks()->ReturnAllTracks();
    EXPECT_EQ(result->ToString(), "Imported " + std::to_string(tracks.size()) + " files");

    const QJsonObject read = readWithPlistlib(host->libraryFile().path());
    const QJsonObject libraryTracks = read["Tracks"].toObject();
    ASSERT_EQ(libraryTracks.size(), static_cast<int>(tracks.size()));
    // The library's tracks by the file they live in, which is this run's copy.
    std::map<std::string, QJsonObject> byFile;
    // The library numbers tracks in its own way, so the file is the link between the two sides.
    // Location is a file URL and is turned into a path first, to compare with the paths in
    // TracksCopied.
    for (const QString &key : libraryTracks.keys()) {
        const QJsonObject t = libraryTracks[key].toObject();
        byFile[itunes::iTunesSpecialFolder::GetFolderItemFromFileURL(t["Location"].toString().toStdString())
                   .path()
                   .string()] = t;
    }
    // Playlists in the library refer to tracks by Track ID. This map translates device tracks into
    // those IDs for the playlist check further down.
    std::map<const Track *, int> trackIds;
    for (const auto &track : tracks) {
        SCOPED_TRACE(track->Title());
        const auto file = result->TracksCopied().at(track.get());
        ASSERT_TRUE(byFile.contains(file.path().string())) << file.path();
        const QJsonObject t = byFile[file.path().string()];
        EXPECT_EQ(t["Rating"].toInt(), track->Rating().iTunesRating());
        EXPECT_EQ(t["Play Count"].toInt(), track->PlayCount());
        trackIds[track.get()] = t["Track ID"].toInt();
    }

    // Every device playlist became one iTunes playlist with its tracks in order.
    std::map<std::string, std::vector<int>> playlists;
    for (const auto &p : read["Playlists"].toArray()) {
        const QJsonObject list = p.toObject();
        // The library's own master list has no counterpart among the device's playlists. The
        // device's master playlist arrives as an ordinary one and is not skipped here.
        if (list["Master"].toBool())
            continue;
        std::vector<int> items;
        for (const auto &item : list["Playlist Items"].toArray())
            items.push_back(item.toObject()["Track ID"].toInt());
        playlists[list["Name"].toString().toStdString()] = items;
    }
    // The playlists are keyed by name, so two of the same name would fall together and make this
    // count too small.
    ASSERT_EQ(playlists.size(), device->Playlists()->Playlists().size());
    for (const auto &p : device->Playlists()->Playlists()) {
        // The exporter was built without a label, so the default text of the setting applies.
        const std::string name = p->IsMaster() ? platform::Settings::defaultText("MasterPlaylistLabel") : p->Name();
        SCOPED_TRACE(name);
        ASSERT_TRUE(playlists.contains(name));
        std::vector<int> expected;
        for (const auto &track : p->Tracks())
            expected.push_back(trackIds[track.get()]);
        EXPECT_EQ(playlists[name], expected);
    }
    // The loop takes the label from the settings on its own side as well; the literal pins down
    // the actual text.
    EXPECT_TRUE(playlists.contains("From iPod"));

    // The program's own reader finds the same library in iTunes' layout.
    auto ours = itunes::iTunesClass::open(true, true, true, folders);
    ASSERT_TRUE(ours.ok()) << ours.error().describe();
    EXPECT_FALSE((*ours)->readAsPropertyList());
    EXPECT_TRUE((*ours)->lasterrorcode.empty()) << (*ours)->lasterrorcode;
    const auto bytes = support::readBytes(host->libraryFile().path());
    auto plist = itunes::PropertyList::parse(bytes);
    ASSERT_TRUE(plist.ok());
    std::set<std::string> persistent;
    itunes::forEachEntry(itunes::dictItem(plist->root(), "Tracks"), [&](const std::string &, plist_t t) {
        persistent.insert(itunes::stringValue(itunes::dictItem(t, "Persistent ID")).value_or(""));
        return true;
    });
    // A set keeps equal IDs once, so two tracks sharing a persistent ID would make it smaller than
    // the track list.
    EXPECT_EQ(persistent.size(), tracks.size());
    for (const std::string &id : persistent)
        EXPECT_NE((*ours)->tracksSection().find(id), std::string_view::npos) << id;
}

// A library that cannot be written imports nothing, and the run says so: no "Imported", every
// track an error, the copies left on disk for the user, the library as it was.
TEST(ImportToStandIn, ALibraryThatCannotBeWrittenImportsNothing)
{
    support::TempDir home;
    const auto folders = itunes::iTunesFolders::underHome(FolderItem(home.path()));
    // The library is filled with 64 KiB of padding and the run may write files of at most 16 KiB.
    // Rewriting the library therefore fails, while the copies of three bytes each still fit.
    const fs::path library = itunes::iTunesSpecialFolder::DefaultLibrary(folders).path();
    // Larger than any file the run may write, as a full disk would have it.
    const std::string padding(64 * 1024, 'x');
    support::writeFile(
        library, fixtures::libraryText(fixtures::standardHeader(), "\t\t<key>1</key>\n\t\t<dict>\n"
                                                                   "\t\t\t<key>Track ID</key><integer>1</integer>\n"
                                                                   "\t\t\t<key>Name</key><string>" +
                                                                       padding + "</string>\n\t\t</dict>\n"));
    const std::string before = support::readFile(library);
    auto host = std::make_shared<itunes_host::StandInHost>(folders);
    itunes::installScriptHost(host);
    itunes::iTunesAppScripts::Close();
    ASSERT_TRUE(host->Launch(itunes::iTunesSpecialFolder::iTunesApplication(folders)).ok());

    TestDevice device{{{1, "T", "A", "B", ":iPod_Control:Music:F00:T1.mp3", "one", 1, 60, 7},
                       {2, "U", "A", "B", ":iPod_Control:Music:F00:T2.mp3", "two", 1, 80, 2}},
                      {}};
    const fs::path destination = home / "Music" / "Velistra 1";
    fs::create_directories(destination);
    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.tracks({1, 2}));
    std::shared_ptr<iPodFileExporterResult> result;
    {
        iTunesSDKImporter importer;
        // Declared after the importer and so lifted before the importer is destroyed. Setup and
        // launch above are done without the limit; PerformCopy runs wholly under it.
        support::FileSizeLimit full(16 * 1024);
        result = exporter.PerformCopy(FolderItem(destination), "[Artist]:[Album]:[Title]", &importer,
                                      FilenameCollisionBehavior::Rename);
    }
    itunes::iTunesAppScripts::Close();
    itunes::installScriptHost(nullptr);
    // Close and the uninstall have let go of the host, and this drops the test's own reference. A
    // host that still held unsaved tracks could now write them, which the comparison with before
    // would reveal.
    host.reset(); // gone without the limit, it must have nothing left to write

    // iTunes took both tracks, but no write succeeded after that, so both turn from imports into
    // errors.
    EXPECT_EQ(result->ToString(), "No files were imported with 2 errors");
    EXPECT_EQ(result->CopiesNotImported(), 2);
    EXPECT_EQ(support::readFile(destination / "A" / "B" / "T.mp3"), "one");
    EXPECT_EQ(support::readFile(destination / "A" / "B" / "U.mp3"), "two");
    EXPECT_EQ(support::readFile(library), before);
}

// The device's master playlist goes into the iTunes playlist the run was given (the
// MasterPlaylistLabel setting as the caller read it), the other playlists under their own names.
TEST(ImportPlaylists, TheMasterPlaylistTakesTheLabelGiven)
{
    TestDevice device{{{1, "T", "A", "B", ":iPod_Control:Music:F00:T1.mp3", "one"},
                       {2, "U", "A", "B", ":iPod_Control:Music:F00:T2.mp3", "two"}},
                      {{"Whole Pod", true, {1, 2}}, {"Mix", false, {2}}}};
    support::TempDir home;
    // The second argument is the label for the master playlist. It differs from the device's name
    // for that list, Whole Pod, so the check can tell which of the two was used.
    iPodFileExporter exporter(device.device, "Copied From The Device");
    exporter.SetTracksToCopy(device.tracks({1, 2}));
    exporter.SetPlaylistsToCopy(device.playlists());
    // Records the calls instead of sending them to iTunes, so no script host is needed here.
    copytest::RecordingImporter importer;
    const auto result =
        exporter.PerformCopy(FolderItem(home.path()), "[Title]", &importer, FilenameCollisionBehavior::Rename);
    // Track 2 is in both playlists but is counted once.
    EXPECT_EQ(result->ToString(), "Imported 2 files");
    std::vector<std::string> playlists;
    for (const auto &call : importer.calls)
        if (call.what == "playlist")
            playlists.push_back(call.value);
    // The whole list is compared, so it also shows the order of the playlists and that Whole Pod
    // was not sent as a name.
    EXPECT_EQ(playlists, (std::vector<std::string>{"Copied From The Device", "Mix"}));
}

} // namespace
