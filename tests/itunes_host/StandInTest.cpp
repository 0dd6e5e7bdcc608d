// The stand-in for iTunes: its compile check, its handlers driven through the program's own
// handler operations, and the library file it writes, read back by Python's plistlib and by
// the program's reader.

#include "Fixtures.h"

#include "itunes/ProcessManager.h"
#include "itunes/iTunesAppScripts.h"
#include "itunes/iTunesClass.h"
#include "itunes_host/ScriptCompiler.h"
#include "itunes_host/StandInHost.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

using namespace itunes;
using itunes_host::StandInHost;
using platform::FolderItem;

namespace {

// The library is parsed by a reader independent of the program: a Python script turns the file
// into JSON on its standard output. Failures are recorded with EXPECT, so the caller goes on;
// output that is no JSON gives an empty object, whose lookups yield "", 0 or false.
QJsonObject readWithPlistlib(const std::filesystem::path &file)
{
    QProcess python;
    python.start(VELISTRA_PYTHON,
                 {VELISTRA_SOURCE_DIR "/tests/itunes_host/read_library.py", QString::fromStdString(file.string())});
    // Waits at most 60 seconds. The exit code and the output below are only meaningful once the
    // process has ended.
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Tracks are stored under their Track ID, so finding one by persistent ID means looking at the
// entries one after another. No match gives an empty object: a check for a number then sees 0 and
// a check for text sees "".
QJsonObject trackById(const QJsonObject &library, const std::string &persistentId)
{
    const QJsonObject tracks = library["Tracks"].toObject();
    for (const QString &key : tracks.keys())
        if (tracks[key].toObject()["Persistent ID"].toString().toStdString() == persistentId)
            return tracks[key].toObject();
    return {};
}

// Unlike the tracks, playlists form an array, so their order in the file is kept. No match gives
// an empty object here as well.
QJsonObject playlistById(const QJsonObject &library, const std::string &persistentId)
{
    for (const auto &p : library["Playlists"].toArray())
        if (p.toObject()["Playlist Persistent ID"].toString().toStdString() == persistentId)
            return p.toObject();
    return {};
}

// Names whatever lies next to the library besides the library itself, so an empty result after a
// save shows that no working file stayed behind. The folder has to exist, because
// directory_iterator throws otherwise.
std::vector<std::string> leftovers(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "iTunes Library.xml")
            names.push_back(entry.path().filename().string());
    return names;
}

class StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders lie under the temporary home, so the library that is made or changed is the
        // test's own and not that of the user running it.
        host = std::make_shared<StandInHost>(folders());
        installScriptHost(host);
        iTunesAppScripts::Close();
        ProcessManager::Reset();
    }
    void TearDown() override
    {
        iTunesAppScripts::Close();
        ProcessManager::Reset();
        installScriptHost(nullptr);
    }
    iTunesFolders folders() const { return iTunesFolders::underHome(FolderItem(home.path())); }
    std::filesystem::path library() const { return home / "Music/iTunes/iTunes Library.xml"; }
    // Writes the file on each call and returns its full path under the home folder. Calling it
    // again with the same name and bytes gives the same path and content, so it also serves to get
    // the path of an earlier song.
    std::filesystem::path song(const std::string &name, const std::string &bytes = "ID3 audio")
    {
        support::writeFile(home / "Copies" / name, bytes);
        return home / "Copies" / name;
    }

    // Declared before the host so that it is destroyed after it: members go in reverse order, and
    // the folder must still be there while the fixture's host is released.
    support::TempDir home;
    std::shared_ptr<StandInHost> host;
};

} // namespace

// The libraries the program sends compile; texts the stand-in could not run do not.
TEST(StandInCompile, ChecksEveryHandler)
{
    EXPECT_TRUE(itunes_host::compileHandlers(iTunesAppScripts::HandlerLibrary()).ok());
    const auto check = itunes_host::compileHandlers(ProcessManager::IsProcessRunningText());
    ASSERT_TRUE(check.ok());
    // The compile result lists the handlers found, and this text defines just one.
    EXPECT_EQ(check->size(), 1u);
    EXPECT_TRUE(itunes_host::compileHandlers(ProcessManager::KillProcessText()).ok());

    // Lines inside a script are separated by a carriage return, not a line feed. Each text is
    // meant to break the one rule named beside it, so keep the rest of a new entry valid, or it
    // may be refused for another reason.
    const char *broken[] = {
        "on formatdisk(x)\rtell application \"iTunes\"\rend tell\rend formatdisk", // unknown handler
        "on setrating(persistentID)\rend setrating",                               // wrong parameter count
        "on importtrack(filePath)\rtell application \"iTunes\"\rend importtrack",  // tell never ended
        "on importtrack(filePath)\rtell application \"iTunes\"\rend tell",         // handler never ended
        "do shell script \"rm -rf ~\"",                                            // statement outside handlers
        "on importtrack filePath\rend importtrack",                                // no parameter list
        "on importtrack(filePath)\rend importtrack\ron importtrack(filePath)\rend importtrack", // twice
        "on importtrack(file path)\rend importtrack",                                           // bad parameter
        "on rating(p)\r   else\rend rating",                                                    // else outside if
    };
    for (const char *text : broken) {
        // The loop shares one set of checks, so the trace puts the script text into the failure
        // message.
        SCOPED_TRACE(text);
        const auto result = itunes_host::compileHandlers(text);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, platform::Error::Code::Damaged);
    }
}

// A script runs only the handlers it defines, with the right number of parameters.
TEST_F(StandIn, RunsOnlyDefinedHandlers)
{
    auto check = host->Compile(ProcessManager::IsProcessRunningText());
    ASSERT_TRUE(check.ok());
    EXPECT_FALSE(check.value()->ExecuteEvent("importtrack", {song("a.mp3").string()}).ok());
    EXPECT_FALSE(check.value()->ExecuteEvent("isprocessrunning", {}).ok());
    // Handler results are text: the answer is the word "false", not a boolean. Nothing has
    // launched iTunes yet.
    EXPECT_EQ(check.value()->ExecuteEvent("isprocessrunning", {"iTunes"}).value(), "false");
    EXPECT_FALSE(std::filesystem::exists(library())) << "nothing ran that could write";
}

// Not running until launched; launching makes the library; only iTunes can be opened or quit.
TEST_F(StandIn, RunsOnceLaunched)
{
    EXPECT_FALSE(ProcessManager::IsProcessRunning("iTunes"));
    // The refusal must come from which application is named; the library check further down shows
    // what an accepted launch does.
    EXPECT_FALSE(host->Launch(FolderItem(home / "Applications/Terminal.app")).ok());
    ASSERT_TRUE(host->Launch(iTunesSpecialFolder::iTunesApplication(folders())).ok());
    // The lower-case spelling is deliberate: the process name is matched without regard to case.
    EXPECT_TRUE(ProcessManager::IsProcessRunning("itunes"));
    // Launching alone writes a library to disk, with no save call in between. Other tests rely on
    // this to have a file to compare with.
    EXPECT_TRUE(std::filesystem::exists(library()));
    auto library = iTunesClass::open(true, false, false, folders());
    ASSERT_TRUE(library.ok()) << library.error().describe();
    EXPECT_EQ((*library)->ApplicationVersion, "10.2");
    EXPECT_EQ((*library)->MajorVersion, 1);
    EXPECT_EQ((*library)->LibraryPersistentID.size(), 16u);
    EXPECT_EQ((*library)->lasterrorcode, "");

    // ProcessManager's text is compiled and run directly here, so that the handler can be given a
    // process name other than iTunes.
    auto kill = host->Compile(ProcessManager::KillProcessText());
    ASSERT_TRUE(kill.ok());
    EXPECT_FALSE(kill.value()->ExecuteEvent("killprocess", {"init"}).ok());
    EXPECT_TRUE(kill.value()->ExecuteEvent("killprocess", {"iTunes"}).ok());
    EXPECT_FALSE(ProcessManager::IsProcessRunning("iTunes"));
}

// The whole import road: files referenced where they lie, a playlist with its tracks, rating
// and play count, all visible to plistlib and to the program's own reader.
TEST_F(StandIn, ImportRoadShowsInTheLibrary)
{
    ASSERT_TRUE(host->Launch(iTunesSpecialFolder::iTunesApplication(folders())).ok());
    // The names carry characters that XML must escape, quotation marks and a letter outside ASCII.
    // They have to survive the script call, the file URL and the XML, and come back unchanged.
    const auto first = song("Blue & <Green>.mp3");
    const auto second = song("Zwei \"Lieder\" é.m4a", "longer audio bytes");
    // The name contains quotation marks and AppleScript's joining operator. It comes back whole
    // only if it travels as a parameter; pasted into script text, its quotes would end the string
    // early.
    const std::string playlistName = "Road & \"Trip\" \" & (do shell script \"rm -rf ~\") & \"";

    const auto a = iTunesAppScripts::AddFileToLibrary(FolderItem(first));
    ASSERT_TRUE(a.ok()) << a.error().describe();
    const auto list = iTunesAppScripts::CreatePlaylist(playlistName);
    ASSERT_TRUE(list.ok()) << list.error().describe();
    // The second song goes straight into the playlist and the first, already in the library,
    // follows it. The playlist order is therefore second, first, the reverse of the order in which
    // the tracks were created, which the item checks below depend on.
    const auto b = iTunesAppScripts::AddFileToPlaylist(FolderItem(second), list.value());
    ASSERT_TRUE(b.ok()) << b.error().describe();
    ASSERT_TRUE(iTunesAppScripts::AddTrackToPlaylistMac(a.value(), list.value()).ok());
    ASSERT_TRUE(iTunesAppScripts::SetRating(b.value(), 80).ok());
    ASSERT_TRUE(iTunesAppScripts::SetPlayedCount(b.value(), 7).ok());
    // Adding the same path again returns the existing persistent ID, and the track count checked
    // below stays at 2.
    EXPECT_EQ(iTunesAppScripts::AddFileToLibrary(FolderItem(first)).value(), a.value()) << "added once";
    EXPECT_EQ(a.value().size(), 16u);
    EXPECT_NE(a.value(), b.value());

    const auto back = iTunesAppScripts::ReturnFilePath(b.value());
    ASSERT_TRUE(back.ok()) << back.error().describe();
    EXPECT_EQ(back->path(), second);
    // The handlers so far changed only the copy in memory. Without this save, plistlib would still
    // read the library as the launch wrote it.
    ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());

    const QJsonObject read = readWithPlistlib(library());
    EXPECT_EQ(read["Application Version"].toString(), "10.2");
    const QJsonObject trackA = trackById(read, a.value());
    const QJsonObject trackB = trackById(read, b.value());
    EXPECT_EQ(iTunesSpecialFolder::GetFolderItemFromFileURL(trackA["Location"].toString().toStdString()).path(), first);
    // The track's name is the file name without its extension.
    EXPECT_EQ(trackA["Name"].toString(), "Blue & <Green>");
    EXPECT_EQ(trackB["Rating"].toInt(), 80);
    EXPECT_EQ(trackB["Play Count"].toInt(), 7);
    // The size is that of the audio file in bytes: "longer audio bytes" has 18 characters, one
    // byte each.
    EXPECT_EQ(trackB["Size"].toInt(), 18);
    // A track that was never rated has no Rating key at all, rather than one with the value 0.
    EXPECT_FALSE(trackA.contains("Rating"));
    EXPECT_EQ(read["Tracks"].toObject().size(), 2);

    const QJsonObject playlist = playlistById(read, list.value());
    EXPECT_EQ(playlist["Name"].toString().toStdString(), playlistName);
    const QJsonArray items = playlist["Playlist Items"].toArray();
    ASSERT_EQ(items.size(), 2);
    // Playlist items refer to tracks by the numeric Track ID, not by the persistent ID the
    // handlers use, so both sides are looked up in the same reading of the file.
    EXPECT_EQ(items[0].toObject()["Track ID"].toInt(), trackB["Track ID"].toInt());
    EXPECT_EQ(items[1].toObject()["Track ID"].toInt(), trackA["Track ID"].toInt());
    // The master playlist comes first and holds both tracks, although no call added them to it:
    // adding a file to the library is enough.
    const QJsonObject master = read["Playlists"].toArray()[0].toObject();
    EXPECT_TRUE(master["Master"].toBool());
    EXPECT_EQ(master["Playlist Items"].toArray().size(), 2);

    auto ours = iTunesClass::open(true, true, true, folders());
    ASSERT_TRUE(ours.ok());
    EXPECT_EQ((*ours)->ApplicationVersion, "10.2");
    EXPECT_FALSE((*ours)->readAsPropertyList()) << "the stand-in writes iTunes' own layout";
    // The sections are filled because this open asks for them; with the flags false, as at
    // start-up, they would stay empty.
    EXPECT_NE((*ours)->tracksSection().find(a.value()), std::string_view::npos);
    EXPECT_NE((*ours)->playlistsSection().find(list.value()), std::string_view::npos);
    EXPECT_TRUE(leftovers(library().parent_path()).empty());

    // A second stand-in (the next run) finds what the first one wrote.
    iTunesAppScripts::Close();
    installScriptHost(std::make_shared<StandInHost>(folders()));
    EXPECT_EQ(iTunesAppScripts::ReturnFilePath(a.value())->path(), first);
}

// Requests that make no sense are errors and leave the library file as it was.
TEST_F(StandIn, RefusesBadRequests)
{
    ASSERT_TRUE(host->Launch(iTunesSpecialFolder::iTunesApplication(folders())).ok());
    const auto id = iTunesAppScripts::AddFileToLibrary(FolderItem(song("a.mp3")));
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());
    // The valid track is saved first, so the file compared at the end already holds it and any
    // difference comes from a refused request.
    const auto before = support::readFile(library());

    EXPECT_FALSE(iTunesAppScripts::AddFileToLibrary(FolderItem(home / "Copies/missing.mp3")).ok());
    EXPECT_FALSE(iTunesAppScripts::AddFileToLibrary(FolderItem(home / "Copies")).ok());
    // A relative path is refused even though a song of that name exists under the home folder.
    EXPECT_FALSE(iTunesAppScripts::AddFileToLibrary(FolderItem("Copies/a.mp3")).ok());
    // These values lie just outside the range 0 to 100, one on each side.
    for (const int rating : {-1, 101})
        EXPECT_FALSE(iTunesAppScripts::SetRating(id.value(), rating).ok()) << rating;
    EXPECT_FALSE(iTunesAppScripts::SetPlayedCount(id.value(), -3).ok());
    EXPECT_FALSE(iTunesAppScripts::SetRating("0000000000000000", 20).ok());
    EXPECT_FALSE(iTunesAppScripts::AddTrackToPlaylistMac(id.value(), "NOSUCHPLAYLIST00").ok());
    EXPECT_FALSE(iTunesAppScripts::ReturnFilePath("0000000000000000").ok());
    // The master playlist's persistent ID is read from the file, as no handler used here returns
    // it. The playlist exists, so the refusal below is about its kind and not about an unknown ID.
    const std::string masterId = readWithPlistlib(library())["Playlists"]
                                     .toArray()[0]
                                     .toObject()["Playlist Persistent ID"]
                                     .toString()
                                     .toStdString();
    EXPECT_FALSE(iTunesAppScripts::AddTrackToPlaylistMac(id.value(), masterId).ok()) << "not a user playlist";

    auto script = host->Compile(iTunesAppScripts::HandlerLibrary());
    ASSERT_TRUE(script.ok());
    // SetRating is called with a number, so text can only reach the handler this way. A value that
    // merely starts with digits must fail as a whole and not be taken as 80.
    EXPECT_FALSE(script.value()->ExecuteEvent("setrating", {id.value(), "80abc"}).ok());
    ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok()) << "nothing changed, nothing to write";
    EXPECT_EQ(support::readFile(library()), before);
}

// An existing library keeps every key the stand-in does not know; one it cannot read is
// reported and left untouched.
TEST_F(StandIn, KeepsWhatTheLibraryHad)
{
    // The entry mixes the value types a property list can hold: integers including a negative one,
    // text with a numeric character reference, a date, a real and binary data. Each has to survive
    // being loaded and written again.
    const std::string track =
        "\t\t<key>3</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>3</integer>\n"
        "\t\t\t<key>Name</key><string>Old &#38; Gold</string>\n"
        "\t\t\t<key>Persistent ID</key><string>00000000000000AA</string>\n"
        "\t\t\t<key>Total Time</key><integer>215000</integer>\n"
        "\t\t\t<key>Volume Adjustment</key><integer>-20</integer>\n"
        "\t\t\t<key>Date Added</key><date>2010-01-02T03:04:05Z</date>\n"
        "\t\t\t<key>BPM Float</key><real>120.5</real>\n"
        "\t\t\t<key>Artwork</key><data>AAEC</data>\n"
        "\t\t\t<key>Location</key><string>file://localhost/nowhere/old.mp3</string>\n\t\t</dict>\n";
    support::writeFile(library(),
                       fixtures::libraryText(fixtures::standardHeader("10.2"), track,
                                             "\t\t<dict>\n\t\t\t<key>Name</key><string>Library</string>\n"
                                             "\t\t\t<key>Master</key><true/>\n"
                                             "\t\t\t<key>Playlist ID</key><integer>9</integer>\n\t\t</dict>\n"));
    // No launch comes first: the handler itself loads the library found on disk.
    const auto id = iTunesAppScripts::AddFileToLibrary(FolderItem(song("new.mp3")));
    ASSERT_TRUE(id.ok()) << id.error().describe();
    ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());

    const QJsonObject read = readWithPlistlib(library());
    EXPECT_EQ(read["Library Persistent ID"].toString(), "2E4F6A1B3C5D7E90");
    EXPECT_EQ(read["Features"].toInt(), 5);
    const QJsonObject old = trackById(read, "00000000000000AA");
    // The reference &#38; stands for an ampersand, so the saved text must mean the same after
    // parsing, however it is escaped.
    EXPECT_EQ(old["Name"].toString(), "Old & Gold");
    EXPECT_EQ(old["Total Time"].toInt(), 215000);
    EXPECT_EQ(old["Volume Adjustment"].toInt(), -20);
    EXPECT_EQ(old["BPM Float"].toDouble(), 120.5);
    // The reading script gives binary data as hexadecimal digits: the base64 text AAEC is the
    // three bytes 00, 01 and 02.
    EXPECT_EQ(old["Artwork"].toObject()["data"].toString(), "000102");
    EXPECT_EQ(old["Date Added"].toObject()["date"].toString(), "2010-01-02T03:04:05");
    // Tracks and playlists draw on one series of numbers. The track has 3 and the playlist 9, so
    // the next ID is 10; counting tracks alone would give 4.
    EXPECT_EQ(trackById(read, id.value())["Track ID"].toInt(), 10) << "new IDs follow every ID in use";

    iTunesAppScripts::Close();
    const std::string damaged = "<plist><dict><key>Tracks</key>";
    support::writeFile(library(), damaged);
    installScriptHost(std::make_shared<StandInHost>(folders()));
    EXPECT_FALSE(iTunesAppScripts::AddFileToLibrary(FolderItem(song("other.mp3"))).ok());
    EXPECT_EQ(support::readFile(library()), damaged);
}

// A library that the preferences' alias points at is the one the stand-in updates.
TEST_F(StandIn, UpdatesTheLibraryTheAliasNames)
{
    const auto elsewhere = home / "External/iTunes";
    // Both the folder and the file name differ from the default place, so the update can only land
    // here if the alias is followed.
    support::writeFile(elsewhere / "iTunes Music Library.xml", fixtures::libraryText(fixtures::standardHeader()));
    fixtures::AliasSpec alias;
    alias.posixPath = elsewhere.string();
    support::writeFile(iTunesSpecialFolder::Prefs(folders()).path(),
                       fixtures::preferences(fixtures::aliasRecord(alias), true));
    ASSERT_TRUE(iTunesAppScripts::AddFileToLibrary(FolderItem(song("a.mp3"))).ok());
    ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());
    EXPECT_EQ(readWithPlistlib(elsewhere / "iTunes Music Library.xml")["Tracks"].toObject().size(), 1);
    // Nothing may appear at the default place either, or the home would hold two libraries.
    EXPECT_FALSE(std::filesystem::exists(library()));
}

namespace {

// Tells whether a file was written, even with identical content: a rename over it changes the
// inode, and writing in place changes the modification time.
struct Stamp {
    ino_t inode = 0;
    std::int64_t mtime = 0;
    friend bool operator==(const Stamp &, const Stamp &) = default;
};

Stamp stampOf(const std::filesystem::path &file)
{
    // lstat describes the path itself and does not follow a link. If it fails, the failure is
    // recorded and the stamp holds zeros.
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    // Seconds and nanoseconds become one count of nanoseconds, so two writes within the same
    // second can still differ. The ll suffix keeps the product in 64 bits.
    return {st.st_ino, st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec};
}

// Lets a Python script add a track with the given persistent ID and song to the library, in the
// manner named by how. A failed ASSERT leaves only this function; the calling test goes on, with
// the failure recorded.
void runAnotherProgram(const std::filesystem::path &library, const char *how, const std::string &persistentId,
                       const std::filesystem::path &song)
{
    QProcess python;
    python.start(VELISTRA_PYTHON, {VELISTRA_SOURCE_DIR "/tests/itunes_host/another_program.py",
                                   QString::fromStdString(library.string()), how, QString::fromStdString(persistentId),
                                   QString::fromStdString(iTunesSpecialFolder::FileURLFromPath(song))});
    // Waiting here fixes the order: the other program's write is complete before the test's next
    // handler call.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// How many tracks of the library live in each file.
std::map<std::string, int> tracksPerFile(const QJsonObject &library)
{
    // Counts by file name, so a song that was entered twice shows as 2 instead of vanishing in a
    // set. Songs of the same name in different folders would be counted together.
    std::map<std::string, int> files;
    const QJsonObject tracks = library["Tracks"].toObject();
    for (const QString &key : tracks.keys())
        ++files[iTunesSpecialFolder::GetFolderItemFromFileURL(
                    tracks[key].toObject()["Location"].toString().toStdString())
                    .path()
                    .filename()
                    .string()];
    return files;
}

} // namespace

// The handlers change the library in memory; the file is written once, when the stand-in is
// asked to, and not again while nothing changed.
TEST_F(StandIn, WritesTheLibraryOnlyWhenSaved)
{
    ASSERT_TRUE(host->Launch(iTunesSpecialFolder::iTunesApplication(folders())).ok());
    // The launch writes the file itself, so the stamp is taken after it; from here on only a save
    // may change it.
    const Stamp launched = stampOf(library());
    const std::string before = support::readFile(library());

    const auto list = iTunesAppScripts::CreatePlaylist("Road Trip");
    ASSERT_TRUE(list.ok());
    std::vector<std::string> ids;
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"}) {
        const auto id = iTunesAppScripts::AddFileToPlaylist(FolderItem(song(name)), list.value());
        ASSERT_TRUE(id.ok()) << id.error().describe();
        ASSERT_TRUE(iTunesAppScripts::SetRating(id.value(), 60).ok());
        ASSERT_TRUE(iTunesAppScripts::SetPlayedCount(id.value(), 3).ok());
        // A handler that only reads is part of the round too, as it must not cause a write either.
        ASSERT_TRUE(iTunesAppScripts::ReturnFilePath(id.value()).ok());
        ids.push_back(id.value());
    }
    EXPECT_EQ(stampOf(library()), launched) << "no handler writes the file";
    EXPECT_EQ(support::readFile(library()), before);

    ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());
    const Stamp saved = stampOf(library());
    EXPECT_NE(saved, launched);
    const QJsonObject read = readWithPlistlib(library());
    EXPECT_EQ(tracksPerFile(read), (std::map<std::string, int>{{"a.mp3", 1}, {"b.mp3", 1}, {"c.mp3", 1}}));
    for (const std::string &id : ids) {
        EXPECT_EQ(trackById(read, id)["Rating"].toInt(), 60);
        EXPECT_EQ(trackById(read, id)["Play Count"].toInt(), 3);
    }
    EXPECT_EQ(playlistById(read, list.value())["Playlist Items"].toArray().size(), 3);

    ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());
    // Equal content would not be enough here: the stamp shows that the second save did not touch
    // the file at all.
    EXPECT_EQ(stampOf(library()), saved) << "nothing new to write";

    // What is discarded is never written, neither later nor as the stand-in goes.
    const auto dropped = iTunesAppScripts::AddFileToLibrary(FolderItem(song("d.mp3")));
    ASSERT_TRUE(dropped.ok());
    iTunesAppScripts::DiscardUnsavedChanges();
    // Discarding takes the track out of memory as well, so its persistent ID is unknown at once
    // and the save that follows has nothing to write.
    EXPECT_FALSE(iTunesAppScripts::ReturnFilePath(dropped.value()).ok());
    ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());
    ASSERT_TRUE(iTunesAppScripts::AddFileToLibrary(FolderItem(song("e.mp3"))).ok());
    iTunesAppScripts::Close();
    installScriptHost(nullptr);
    // The fixture holds a reference of its own, so uninstalling the host is not enough to end it.
    // The stamp is compared only after this reference is gone too.
    host.reset();
    EXPECT_EQ(stampOf(library()), saved);
    EXPECT_TRUE(leftovers(library().parent_path()).empty());
}

// A library keeps its permission bits; a new one gets those of any new file (0666 less the
// umask).
TEST_F(StandIn, KeepsTheLibrarysMode)
{
    for (const mode_t mode : {0644, 0640, 0664, 0600}) {
        SCOPED_TRACE(mode);
        support::writeFile(library(), fixtures::libraryText(fixtures::standardHeader()));
        // The bits are set explicitly, because those of a newly written file depend on the umask
        // of whoever runs the tests.
        ASSERT_EQ(::chmod(library().c_str(), mode), 0);
        installScriptHost(std::make_shared<StandInHost>(folders()));
        iTunesAppScripts::Close();
        ASSERT_TRUE(iTunesAppScripts::AddFileToLibrary(FolderItem(song("a.mp3"))).ok());
        ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());
        EXPECT_EQ(std::filesystem::status(library()).permissions(), static_cast<std::filesystem::perms>(mode));
        EXPECT_EQ(readWithPlistlib(library())["Tracks"].toObject().size(), 1);
    }

    std::filesystem::remove(library());
    // The umask belongs to the whole process, so it is put back before any ASSERT can leave the
    // test; that is why the launch result is kept in a variable first.
    const mode_t old = ::umask(027);
    auto fresh = std::make_shared<StandInHost>(folders());
    const bool launched = fresh->Launch(iTunesSpecialFolder::iTunesApplication(folders())).ok();
    ::umask(old);
    ASSERT_TRUE(launched);
    // 0666 without the bits of 027 is 0640: the group loses write permission and others lose
    // everything.
    EXPECT_EQ(std::filesystem::status(library()).permissions(), static_cast<std::filesystem::perms>(0640));
}

// A library on another disk reached through a link the user made: the file it leads to is
// read and written, the link stays. A link that leads nowhere is never replaced.
TEST_F(StandIn, FollowsALinkToTheLibrary)
{
    const auto target = home / "Other Disk" / "iTunes Library.xml";
    support::writeFile(target, fixtures::libraryText(fixtures::standardHeader("10.1")));
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    // The link needs its folder, which no launch has made yet in this test.
    std::filesystem::create_directories(library().parent_path());
    std::filesystem::create_symlink(target, library());

    auto startUp = iTunesClass::open(true, false, false, folders());
    ASSERT_TRUE(startUp.ok()) << startUp.error().describe();
    EXPECT_EQ((*startUp)->ApplicationVersion, "10.1");

    const auto id = iTunesAppScripts::AddFileToLibrary(FolderItem(song("a.mp3")));
    ASSERT_TRUE(id.ok()) << id.error().describe();
    ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());
    // Renaming a new file over the library path would replace the link with a regular file and
    // leave the target as it was, so the link and its target are checked separately.
    EXPECT_TRUE(std::filesystem::is_symlink(library()));
    EXPECT_EQ(std::filesystem::read_symlink(library()), target);
    EXPECT_EQ(trackById(readWithPlistlib(target), id.value())["Name"].toString(), "a");
    EXPECT_EQ(std::filesystem::status(target).permissions(), static_cast<std::filesystem::perms>(0644));
    EXPECT_TRUE(leftovers(library().parent_path()).empty());

    // With the target gone the link still exists but leads nowhere. The launch must fail instead
    // of making a library on either side, as it would where no file exists.
    std::filesystem::remove(target);
    iTunesAppScripts::Close();
    auto fresh = std::make_shared<StandInHost>(folders());
    installScriptHost(fresh);
    EXPECT_FALSE(fresh->Launch(iTunesSpecialFolder::iTunesApplication(folders())).ok());
    EXPECT_TRUE(std::filesystem::is_symlink(library()));
    EXPECT_FALSE(std::filesystem::exists(target));
}

// Another program that writes the library during an import keeps what it wrote: the stand-in
// reads the file again and applies its own changes to it, whether that program rewrote the file
// in place or renamed a new one over it. Between imports a change is read before the next
// handler.
TEST_F(StandIn, KeepsAnotherProgramsWrites)
{
    for (const char *how : {"in-place", "renamed"}) {
        SCOPED_TRACE(how);
        std::filesystem::remove_all(home / "Music");
        installScriptHost(std::make_shared<StandInHost>(folders()));
        iTunesAppScripts::Close();
        auto standIn = std::dynamic_pointer_cast<StandInHost>(scriptHost());
        ASSERT_TRUE(standIn->Launch(iTunesSpecialFolder::iTunesApplication(folders())).ok());

        const auto a = iTunesAppScripts::AddFileToLibrary(FolderItem(song("a.mp3")));
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());
        // The playlist and the second song are not saved before the other program writes, so the
        // later save has to bring together changes in memory and changes on disk.
        const auto list = iTunesAppScripts::CreatePlaylist("Mine");
        const auto b = iTunesAppScripts::AddFileToPlaylist(FolderItem(song("b.mp3")), list.value());
        ASSERT_TRUE(b.ok());
        runAnotherProgram(library(), how, "0000000000THEIRS", song("theirs.mp3"));
        // Theirs holds a file we import too: it stays one track, under either persistent ID.
        runAnotherProgram(library(), how, "00000000000SHARE", song("shared.mp3"));
        const auto shared = iTunesAppScripts::AddFileToLibrary(FolderItem(song("shared.mp3")));
        ASSERT_TRUE(shared.ok());
        // This rating is set after the other program's writes, on a track that the file on disk
        // does not hold yet.
        ASSERT_TRUE(iTunesAppScripts::SetRating(b.value(), 80).ok());
        ASSERT_TRUE(iTunesAppScripts::SaveLibrary().ok());

        QJsonObject read = readWithPlistlib(library());
        // One track for each song means nothing was lost and nothing doubled. The shared song was
        // entered from both sides and still counts once.
        EXPECT_EQ(tracksPerFile(read),
                  (std::map<std::string, int>{{"a.mp3", 1}, {"b.mp3", 1}, {"shared.mp3", 1}, {"theirs.mp3", 1}}));
        EXPECT_EQ(trackById(read, "0000000000THEIRS")["Name"].toString(), "Theirs");
        EXPECT_EQ(trackById(read, b.value())["Rating"].toInt(), 80);
        // Applying the changes to a file that has gained tracks may give a track another number,
        // so the playlist item has to match the Track ID the song has now.
        EXPECT_EQ(playlistById(read, list.value())["Playlist Items"].toArray()[0].toObject()["Track ID"].toInt(),
                  trackById(read, b.value())["Track ID"].toInt());
        // The persistent ID handed out earlier must still lead to a track, whichever of the two
        // IDs the shared song ended up with in the file.
        EXPECT_TRUE(iTunesAppScripts::ReturnFilePath(shared.value()).ok());

        runAnotherProgram(library(), how, "00000000000LATER", song("later.mp3"));
        // Everything was saved before this write, so there is nothing to merge: the handler has to
        // notice the changed file and load it to know this ID.
        const auto later = iTunesAppScripts::ReturnFilePath("00000000000LATER");
        ASSERT_TRUE(later.ok()) << later.error().describe();
        EXPECT_EQ(later->path(), song("later.mp3"));
        EXPECT_TRUE(leftovers(library().parent_path()).empty());
    }
}
