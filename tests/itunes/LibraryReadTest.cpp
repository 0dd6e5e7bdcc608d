// The whole library read (tracks, playlists and their links) checked against Python's plistlib
// over every field, for a library the stand-in wrote and one laid out as iTunes writes it.

#include "itunes/iTunesClass.h"
#include "itunes_host/StandInLibrary.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using itunes::iTunesClass;
using itunes::iTunesPlaylist;
using platform::FolderItem;

namespace {

// Runs the script in a separate process and parses the JSON it prints. With rewriteTo the script
// gets a second path, to which it writes the library in plistlib's layout. Failures are recorded
// but do not stop the caller: output that is not JSON comes back as an empty object, in which
// every lookup is undefined.
QJsonObject plistlibRead(const std::filesystem::path &library, const std::filesystem::path &rewriteTo = {})
{
    QStringList arguments{VELISTRA_TEST_DIR "/plistlib_library.py", QString::fromStdString(library.string())};
    if (!rewriteTo.empty())
        arguments << QString::fromStdString(rewriteTo.string());
    QProcess python;
    python.start(VELISTRA_PYTHON, arguments);
    // Waits up to two minutes for the process; the exit code and the output are read after that.
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A missing or non-string value becomes "", so a key absent from the peer's answer matches an
// empty field. Text is converted to UTF-8.
std::string str(const QJsonValue &v)
{
    return v.toString().toStdString();
}

// Every track and playlist field, in library order, and every link between them.
void expectSameAsPlistlib(const std::filesystem::path &path)
{
    // The peer's answer is the expected side of the field checks below; the library is opened
    // separately from the same file.
    const QJsonObject peer = plistlibRead(path);
    auto read = iTunesClass::openFile(FolderItem(path), true, true, true);
    // An ASSERT leaves only this function, so a test that calls it carries on and must check its
    // own read again.
    ASSERT_TRUE(read.ok()) << read.error().describe();
    const iTunesClass &library = *read.value();
    // A successful open is not enough: a section that fails to parse still gives a library and is
    // reported only through lasterrorcode, as PartialReadsKeepWhatWasRead shows.
    EXPECT_EQ(library.lasterrorcode, "");

    const QJsonArray tracks = peer["tracks"].toArray();
    // Fatal on a mismatch, because the loop indexes the library by the peer's count.
    ASSERT_EQ(library.Tracks().size(), static_cast<std::size_t>(tracks.size()));
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const QJsonObject want = tracks[i].toObject();
        // Kept as a reference to the library's own object, so the two lookups at the end of the
        // loop can compare addresses.
        const auto &got = *library.Tracks()[static_cast<std::size_t>(i)];
        SCOPED_TRACE("track " + str(want["Name"]));
        // toInteger gives 0 for a key the peer does not have, so absent numbers are expected to
        // read as 0.
        EXPECT_EQ(got.TrackID, want["Track ID"].toInteger());
        EXPECT_EQ(got.PersistentID, str(want["Persistent ID"]));
        EXPECT_EQ(got.Name, str(want["Name"]));
        EXPECT_EQ(got.Artist, str(want["Artist"]));
        EXPECT_EQ(got.Album, str(want["Album"]));
        EXPECT_EQ(got.Genre, str(want["Genre"]));
        EXPECT_EQ(got.Kind, str(want["Kind"]));
        EXPECT_EQ(got.Size, want["Size"].toInteger());
        EXPECT_EQ(got.TotalTime, want["Total Time"].toInteger());
        EXPECT_EQ(got.Rating, want["Rating"].toInteger());
        EXPECT_EQ(got.Location, str(want["Location"]));
        EXPECT_EQ(got.BitRate, want["Bit Rate"].toInteger());
        // Both lookups must return this very object, not an equal copy. That needs distinct ids in
        // the library under test: of two tracks sharing an id, at most one could pass.
        EXPECT_EQ(library.GetTrackByID(got.TrackID).get(), &got);
        EXPECT_EQ(library.GetTrackByPersistentId(got.PersistentID).get(), &got);
    }

    const QJsonArray playlists = peer["playlists"].toArray();
    ASSERT_EQ(library.Playlists().size(), static_cast<std::size_t>(playlists.size()));
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        const QJsonObject want = playlists[i].toObject();
        const auto &got = library.Playlists()[static_cast<std::size_t>(i)];
        SCOPED_TRACE("playlist " + str(want["Name"]));
        EXPECT_EQ(got->Name, str(want["Name"]));
        EXPECT_EQ(got->Master, want["Master"].toBool());
        EXPECT_EQ(got->PlaylistID, want["Playlist ID"].toInteger());
        EXPECT_EQ(got->PlaylistPersistentID, str(want["Playlist Persistent ID"]));
        EXPECT_EQ(got->ParentPersistentID, str(want["Parent Persistent ID"]));
        EXPECT_EQ(got->DistinguishedKind, want["Distinguished Kind"].toInteger());
        EXPECT_EQ(got->Smart, want["Smart"].toBool());
        // Compared as numbers, so the script must number the playlist types as the PlaylistType
        // enum does. A change to the enum's order has to be made in both places.
        EXPECT_EQ(static_cast<int>(got->Type), want["Type"].toInt());
        EXPECT_EQ(library.GetPlaylistsByID(got->PlaylistID), got);
        const QJsonArray ids = want["Track IDs"].toArray();
        // PlaylistTracks holds the entries as the file lists them, repeats and ids of missing
        // tracks included. Tracks, checked further down, holds only those that could be linked.
        ASSERT_EQ(got->PlaylistTracks.size(), static_cast<std::size_t>(ids.size()));
        for (qsizetype k = 0; k < ids.size(); ++k)
            EXPECT_EQ(got->PlaylistTracks[static_cast<std::size_t>(k)].TrackID, ids[k].toInteger());
        // Linked are the entries whose track the library holds, in order.
        QJsonArray linked;
        // The expected links come from the peer's ids filtered through the library's own lookup.
        // Repeats stay: 35, 99, 39 with no track 99 gives 35, 39, while 39, 35, 39 is kept whole.
        for (const QJsonValue &id : ids)
            if (library.GetTrackByID(static_cast<std::int32_t>(id.toInteger())))
                linked.append(id);
        ASSERT_EQ(got->Tracks.size(), static_cast<std::size_t>(linked.size()));
        for (qsizetype k = 0; k < linked.size(); ++k) {
            const auto &track = got->Tracks[static_cast<std::size_t>(k)];
            EXPECT_EQ(track->TrackID, linked[k].toInteger());
            // A track lists a playlist once for each entry it has there. The "Inside" playlist
            // holds 39, 35, 39, so track 39 must list it twice and track 35 once. The back links
            // are weak pointers and have to be locked before they can be compared.
            const auto listed = std::count_if(track->Playlists.begin(), track->Playlists.end(),
                                              [&](const auto &p) { return p.lock() == got; });
            EXPECT_EQ(listed, std::count(linked.begin(), linked.end(), linked[k]));
        }
    }
}

// A library the stand-in built through its own handlers: imported files with names that need
// entities and Unicode, a playlist with such a name, a rating.
TEST(LibraryRead, StandInLibraryReadsAsPlistlibReadsIt)
{
    support::TempDir home;
    const FolderItem file(home / "iTunes Library.xml");
    auto library = itunes_host::StandInLibrary::open(file, FolderItem(home / "Music"));
    ASSERT_TRUE(library.ok()) << library.error().describe();
    std::vector<std::string> ids;
    for (const std::string name : {"Rock & Roll <live>", "Für Elise — ☃", "plain", "quote \" and 'apos'"}) {
        // ids grows by one in each pass, so the files are 1000, 1001, 1002 and 1003 bytes long and
        // no two have the same length.
        support::writeFile(home / (name + ".mp3"), std::string(1000 + ids.size(), 'x'));
        auto id = library->importTrack((home / (name + ".mp3")).string());
        ASSERT_TRUE(id.ok()) << id.error().describe();
        ids.push_back(id.value());
    }
    auto playlist = library->createPlaylist("Rock & Roll > Jazz");
    ASSERT_TRUE(playlist.ok());
    // The first track goes in twice with another between, so the order of entries and the double
    // link back to the playlist are both put to the test.
    ASSERT_TRUE(library->addTrackToPlaylist(ids[0], playlist.value()).ok());
    ASSERT_TRUE(library->addTrackToPlaylist(ids[1], playlist.value()).ok());
    ASSERT_TRUE(library->addTrackToPlaylist(ids[0], playlist.value()).ok());
    ASSERT_TRUE(library->setRating(ids[2], "80").ok());
    // The comparison works from the file on disk, so the library has to be saved first.
    ASSERT_TRUE(library->save().ok());

    expectSameAsPlistlib(file.path());
    auto read = iTunesClass::openFile(file, true, true, true);
    ASSERT_TRUE(read.ok());
    // Checked against literals, because the comparison alone would also pass if both readers left
    // the entities undecoded. The first import is the first track and the new playlist comes last.
    EXPECT_EQ((*read)->Tracks().front()->Name, "Rock & Roll <live>");
    EXPECT_EQ((*read)->Playlists().back()->Name, "Rock & Roll > Jazz");
}

// One entry of the Tracks dictionary, with the id both as its key and as "Track ID". Name, kind
// and location are pasted in unescaped, so callers write the entities themselves. The rating
// follows from the id, id % 6 * 20: track 35 gets 100, track 37 gets 20 and track 39 gets 60.
std::string track(int id, const std::string &name, const std::string &kind, std::int64_t size, int ms,
                  const std::string &persistentId, const std::string &location)
{
    const std::string n = std::to_string(id);
    return "\t\t<key>" + n +
           "</key>\n\t\t<dict>\n"
           "\t\t\t<key>Track ID</key><integer>" +
           n +
           "</integer>\n"
           "\t\t\t<key>Name</key><string>" +
           name +
           "</string>\n"
           "\t\t\t<key>Artist</key><string>Sigur R&#38;os</string>\n"
           "\t\t\t<key>Album Artist</key><string>Sigur Rós</string>\n"
           "\t\t\t<key>Composer</key><string>Jónsi</string>\n"
           "\t\t\t<key>Album</key><string>Ágætis byrjun</string>\n"
           "\t\t\t<key>Genre</key><string>Post-Rock</string>\n"
           "\t\t\t<key>Kind</key><string>" +
           kind +
           "</string>\n"
           "\t\t\t<key>Size</key><integer>" +
           std::to_string(size) +
           "</integer>\n"
           "\t\t\t<key>Total Time</key><integer>" +
           std::to_string(ms) +
           "</integer>\n"
           "\t\t\t<key>Disc Number</key><integer>1</integer>\n"
           "\t\t\t<key>Track Number</key><integer>3</integer>\n"
           "\t\t\t<key>Year</key><integer>1999</integer>\n"
           "\t\t\t<key>Date Modified</key><date>2010-11-02T20:11:05Z</date>\n"
           "\t\t\t<key>Date Added</key><date>2010-11-02T20:10:54Z</date>\n"
           "\t\t\t<key>Bit Rate</key><integer>256</integer>\n"
           "\t\t\t<key>Sample Rate</key><integer>44100</integer>\n"
           "\t\t\t<key>Play Count</key><integer>7</integer>\n"
           "\t\t\t<key>Rating</key><integer>" +
           std::to_string(id % 6 * 20) +
           "</integer>\n"
           "\t\t\t<key>Album Rating Computed</key><true/>\n"
           "\t\t\t<key>Persistent ID</key><string>" +
           persistentId +
           "</string>\n"
           "\t\t\t<key>Track Type</key><string>File</string>\n"
           "\t\t\t<key>Location</key><string>" +
           location +
           "</string>\n"
           "\t\t\t<key>File Folder Count</key><integer>5</integer>\n"
           "\t\t\t<key>Library Folder Count</key><integer>1</integer>\n"
           "\t\t</dict>\n";
}

std::string items(const std::vector<int> &ids)
{
    std::string out = "\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
    // PartialReadsKeepWhatWasRead searches for the integer, the line break and the four tabs
    // before "</dict>" to find a playlist entry, so a change to this layout must be made there
    // too.
    for (const int id : ids)
        out += "\t\t\t\t<dict>\n\t\t\t\t\t<key>Track ID</key><integer>" + std::to_string(id) +
               "</integer>\n\t\t\t\t</dict>\n";
    return out + "\t\t\t</array>\n";
}

// flags holds whole lines, indented and ended with a newline, that go between the name and the id.
// With no ids the "Playlist Items" key is left out altogether instead of holding an empty array;
// the folder is written this way.
std::string playlist(const std::string &name, int id, const std::string &persistentId, const std::string &flags,
                     const std::vector<int> &ids)
{
    return "\t\t<dict>\n\t\t\t<key>Name</key><string>" + name + "</string>\n" + flags +
           "\t\t\t<key>Playlist ID</key><integer>" + std::to_string(id) +
           "</integer>\n"
           "\t\t\t<key>Playlist Persistent ID</key><string>" +
           persistentId +
           "</string>\n"
           "\t\t\t<key>All Items</key><true/>\n" +
           (ids.empty() ? std::string() : items(ids)) + "\t\t</dict>\n";
}

// Laid out as iTunes 10 writes its library: keys in iTunes' order, numeric entities, raw UTF-8,
// sizes past 2 GiB, the master and distinguished playlists, a smart playlist, a folder and a
// playlist inside it.
std::string iTunesLayoutLibrary()
{
    // The data values run over several lines, so the reader has to get past multi-line values to
    // reach the playlist's id and items.
    const std::string smart =
        "\t\t\t<key>Smart Info</key>\n\t\t\t<data>\n"
        "\t\t\tAQEAAwAAAAIAAAAZAAAAAAAAAAcAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n\t\t\tAAAAAAAA\n\t\t\t</data>\n"
        "\t\t\t<key>Smart Criteria</key>\n\t\t\t<data>\n"
        "\t\t\tU0xzdAABAAEAAAACAAAAAQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n\t\t\t</data>\n";
    // Each track has its own edge case. Track 35 has entities in its name and location, 37 has a
    // size of 3 GiB, and 39 has an empty name, a size one past the largest signed 32-bit number
    // and a persistent ID in lower case. The tests rely on these ids, on the three tracks and six
    // playlists, and on version 10.2.1.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>Major Version</key><integer>1</integer>\n"
           "\t<key>Minor Version</key><integer>1</integer>\n"
           "\t<key>Date</key><date>2011-03-10T18:42:01Z</date>\n"
           "\t<key>Application Version</key><string>10.2.1</string>\n"
           "\t<key>Features</key><integer>5</integer>\n"
           "\t<key>Show Content Ratings</key><true/>\n"
           "\t<key>Music Folder</key><string>file://localhost/Users/ann/Music/iTunes/iTunes%20Media/</string>\n"
           "\t<key>Library Persistent ID</key><string>2E4F6A1B3C5D7E90</string>\n"
           "\t<key>Tracks</key>\n\t<dict>\n" +
           track(35, "Svefn-g-englar &#38; &#60;more&#62;", "MPEG audio file", 9541223, 604000, "5A1B2C3D4E5F6071",
                 "file://localhost/Users/ann/Music/S%C3%B3l/&#38;%20Svefn.mp3") +
           track(37, "Film — ünïcödé", "MPEG-4 video file", 3221225472LL, 5400000, "5A1B2C3D4E5F6072",
                 "file://localhost/Users/ann/Movies/Film.m4v") +
           track(39, "", "Protected AAC audio file", 2147483648LL, 1999, "5a1b2c3d4e5f6073",
                 "file://localhost/Users/ann/Music/Empty.m4p") +
           "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n" +
           playlist("Library", 100, "7F00000000000100",
                    "\t\t\t<key>Master</key><true/>\n\t\t\t<key>Visible</key><false/>\n", {35, 37, 39}) +
           playlist("Music", 101, "7F00000000000101",
                    "\t\t\t<key>Distinguished Kind</key><integer>4</integer>\n\t\t\t<key>Music</key><true/>\n",
                    {35, 39}) +
           playlist("Movies", 102, "7F00000000000102",
                    "\t\t\t<key>Distinguished Kind</key><integer>2</integer>\n\t\t\t<key>Movies</key><true/>\n"
                    "\t\t\t<key>Podcasts</key><false/>\n",
                    {37}) +
           playlist("90&#38;#8217;s &#38; Rock &#60;3", 103, "7F00000000000103", smart, {35}) +
           playlist("Földer", 104, "7F00000000000104", "\t\t\t<key>Folder</key><true/>\n", {}) +
           playlist("Inside", 105, "7F00000000000105",
                    "\t\t\t<key>Parent Persistent ID</key><string>7F00000000000104</string>\n", {39, 35, 39}) +
           "\t</array>\n</dict>\n</plist>\n";
}

TEST(LibraryRead, ITunesLayoutReadsAsPlistlibReadsIt)
{
    support::TempDir home;
    const auto path = home / "iTunes Library.xml";
    support::writeFile(path, iTunesLayoutLibrary());
    expectSameAsPlistlib(path);

    auto read = iTunesClass::openFile(FolderItem(path), true, true, true);
    ASSERT_TRUE(read.ok());
    const iTunesClass &library = *read.value();
    // Spot checks of what the peer comparison stands on.
    EXPECT_EQ(library.GetTrackByID(37)->Size, 3221225472LL);
    // The entity is decoded but the percent escapes stay: Location remains a URL.
    EXPECT_EQ(library.GetTrackByID(35)->Location, "file://localhost/Users/ann/Music/S%C3%B3l/&%20Svefn.mp3");
    // Entities are decoded once. "&#38;#8217;" becomes "&#8217;" and must stay so; a second pass
    // would turn it into an apostrophe.
    EXPECT_EQ(library.GetPlaylistsByID(103)->Name, "90&#8217;s & Rock <3");
    EXPECT_EQ(library.GetPlaylistsByID(104)->Type, iTunesPlaylist::PlaylistType::Folder);
    // The file has this persistent ID in lower case, so the lookup must ignore case and return the
    // same track object.
    EXPECT_EQ(library.GetTrackByPersistentId("5A1B2C3D4E5F6073"), library.GetTrackByID(39));
}

// Each section is read to its own end, whatever follows it: a library without "Playlists", one
// whose "Tracks" dictionary is empty, both, and one whose playlists array is empty.
TEST(LibraryRead, EverySectionShapeReadsAsPlistlibReadsIt)
{
    const std::string whole = iTunesLayoutLibrary();
    const std::string tracksKey = "\t<key>Tracks</key>\n\t<dict>\n";
    const std::size_t tracksOpen = whole.find(tracksKey) + tracksKey.size();
    // The Playlists key is part of the search because each track also ends in a "</dict>" line;
    // only the one closing the whole Tracks dictionary has that key right after it.
    const std::size_t tracksClose = whole.find("\t</dict>\n\t<key>Playlists</key>");
    const std::size_t playlistsKey = whole.find("\t<key>Playlists</key>");
    // The 8 is the length of "<array>\n", which puts the offset at the first playlist.
    const std::size_t playlistsOpen = whole.find("<array>\n", playlistsKey) + 8;
    // Arrays inside playlists are followed by an indented "</dict>", so only the outer array
    // matches this text.
    const std::size_t playlistsClose = whole.rfind("\t</array>\n</dict>");
    const std::string end = "</dict>\n</plist>\n";
    // Joins the text up to the opening of Tracks to the text from its closing tag. Everything
    // after the cut moves, so the case that also drops the playlists searches this string again
    // and does not reuse playlistsKey.
    const std::string noTracks = whole.substr(0, tracksOpen) + whole.substr(tracksClose);
    // The two numbers in each case are the tracks and playlists expected: 3 and 6 in the full
    // library, 0 for a section that is missing or emptied.
    const struct {
        const char *shape;
        std::string text;
        std::size_t tracks, playlists;
    } cases[] = {
        {"no Playlists key", whole.substr(0, playlistsKey) + end, 3, 0},
        {"empty Tracks", noTracks, 0, 6},
        {"empty Tracks, no Playlists", noTracks.substr(0, noTracks.find("\t<key>Playlists</key>")) + end, 0, 0},
        {"empty Playlists", whole.substr(0, playlistsOpen) + whole.substr(playlistsClose), 3, 0},
        {"Playlists before another key",
         whole.substr(0, playlistsClose) + "\t</array>\n\t<key>Later</key><string>x</string>\n" + end, 3, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        support::TempDir home;
        const auto path = home / "iTunes Library.xml";
        support::writeFile(path, c.text);
        expectSameAsPlistlib(path);
        auto read = iTunesClass::openFile(FolderItem(path), true, true, true);
        ASSERT_TRUE(read.ok());
        // Shows that the text was cut by its layout. A fallback to the property list reader would
        // give the same tracks and playlists, so the comparison alone would not reveal it.
        EXPECT_FALSE((*read)->readAsPropertyList());
        EXPECT_EQ((*read)->Tracks().size(), c.tracks);
        EXPECT_EQ((*read)->Playlists().size(), c.playlists);
        EXPECT_EQ((*read)->ApplicationVersion, "10.2.1");
    }
}

// The same library written by plistlib in its own layout (key and value on separate lines)
// cannot be cut as iTunes' layout is; it is read as a property list, with the same result.
TEST(LibraryRead, OtherLayoutReadsAsPlistlibReadsIt)
{
    support::TempDir home;
    support::writeFile(home / "iTunes.xml", iTunesLayoutLibrary());
    // Called for the file it writes; the returned object is not needed. The source has another
    // name so that the rewritten copy can take the usual one.
    plistlibRead(home / "iTunes.xml", home / "iTunes Library.xml");
    expectSameAsPlistlib(home / "iTunes Library.xml");
    auto read = iTunesClass::openFile(FolderItem(home / "iTunes Library.xml"), true, true, true);
    ASSERT_TRUE(read.ok());
    // Without this the test could pass on the layout-based path and say nothing about the property
    // list path.
    EXPECT_TRUE((*read)->readAsPropertyList());
    EXPECT_EQ((*read)->ApplicationVersion, "10.2.1");
    EXPECT_EQ((*read)->Playlists().size(), 6u);
}

// The sections that fail, the flags that are not set, and an entry naming a missing track.
TEST(LibraryRead, PartialReadsKeepWhatWasRead)
{
    support::TempDir home;
    const auto path = home / "iTunes Library.xml";
    std::string text = iTunesLayoutLibrary();

    support::writeFile(path, text);
    // The middle flag is the one for tracks. With it off the playlists are still read, but there
    // is nothing to link their entries to.
    auto playlistsOnly = iTunesClass::openFile(FolderItem(path), true, false, true);
    ASSERT_TRUE(playlistsOnly.ok());
    EXPECT_TRUE((*playlistsOnly)->Tracks().empty());
    ASSERT_EQ((*playlistsOnly)->Playlists().size(), 6u);
    EXPECT_TRUE((*playlistsOnly)->Playlists().front()->Tracks.empty());

    // A playlist entry whose track is gone is passed over; the rest of the library stands.
    std::string stale = text;
    // The closing "</dict>" in the search skips track 37's own "Track ID", which has another key
    // after it, and finds the first playlist entry. Only the 21 characters of the integer element
    // are replaced, so the "Library" playlist becomes 35, 99, 39 while "Movies" keeps its 37.
    stale.replace(stale.find("<integer>37</integer>\n\t\t\t\t</dict>"), 21, "<integer>99</integer>");
    support::writeFile(path, stale);
    auto withStale = iTunesClass::openFile(FolderItem(path), true, true, true);
    ASSERT_TRUE(withStale.ok());
    EXPECT_EQ((*withStale)->lasterrorcode, "");
    // The stale entry still counts among the three listed, but only 35 and 39 are linked.
    EXPECT_EQ((*withStale)->GetPlaylistsByID(100)->PlaylistTracks.size(), 3u);
    EXPECT_EQ((*withStale)->GetPlaylistsByID(100)->Tracks.size(), 2u);

    // The third track's last key loses its "</key>": the first two stay, no playlist is read.
    std::string broken = text;
    const std::string lastKey = "<key>Library Folder Count</key>";
    // The last occurrence belongs to track 39, since playlists have no such key. The opening tag
    // stays and only its end tag goes.
    broken.replace(broken.rfind(lastKey), lastKey.size(), "<key>Library Folder Count");
    support::writeFile(path, broken);
    auto withBroken = iTunesClass::openFile(FolderItem(path), true, true, true);
    // The open still succeeds after a parse error, so callers learn of it from lasterrorcode and
    // not from the result.
    ASSERT_TRUE(withBroken.ok());
    EXPECT_EQ((*withBroken)->lasterrorcode, "Tracks Parse Error");
    // Track 39 is dropped whole, although the keys before the broken one could be read.
    EXPECT_EQ((*withBroken)->Tracks().size(), 2u);
    EXPECT_TRUE((*withBroken)->Playlists().empty());
    // The version stands before the Tracks section in the file and is kept despite the error.
    EXPECT_EQ((*withBroken)->ApplicationVersion, "10.2.1");
}

} // namespace
