#include "itunes/iTunesClass.h"

#include "itunes/FileHash.h"
#include "itunes/Logging.h"
#include "itunes/PropertyList.h"
#include "itunes/iTunesHeaderTokens.h"
#include "platform/SmallFile.h"

#include <mutex>

namespace itunes {

using platform::Error;
using platform::FolderItem;
using platform::Result;

namespace {

// The markers that cut a library in iTunes' own layout into header, tracks and playlists. The
// library dictionary's own entries stand one tab in, each track and playlist two, their values
// deeper; so each section ends at its own closing tag one tab in, whatever follows it (a
// library without "Playlists", an empty "Tracks" dictionary). Values never hold a raw "<".
constexpr std::string_view M1 = "<dict>";
constexpr std::string_view M2 = "<key>Tracks</key>\n\t<dict>";
constexpr std::string_view kTracksEnd = "\n\t</dict>";
constexpr std::string_view kLastTrackEnd = "</dict>";
constexpr std::string_view kPlaylistsBegin = "\n\t<key>Playlists</key>\n\t<array>";
constexpr std::string_view kPlaylistsEnd = "\n\t</array>";

// iTunes writes a header of well under a kilobyte; if the tracks marker has not shown up after
// this much, the file is not in that layout and reading on would only read the whole file.
constexpr std::size_t kHeaderCeiling = 4 * 1024 * 1024;
constexpr std::size_t kHeaderReadBlock = 64 * 1024;
// A library of 100 000 tracks is about 120 MB; the ceiling leaves room for far larger ones
// without letting a runaway file exhaust memory.
constexpr std::uint64_t kLibraryCeiling = 1024ull * 1024 * 1024;

struct HeaderSpan {
    std::size_t begin = 0, end = 0; // [end of M1, start of M2)
};

std::optional<HeaderSpan> findHeader(std::string_view text)
{
    const std::size_t p1 = text.find(M1);
    if (p1 == std::string_view::npos)
        return std::nullopt;
    const std::size_t p2 = text.find(M2, p1 + M1.size());
    if (p2 == std::string_view::npos)
        return std::nullopt;
    return HeaderSpan{p1 + M1.size(), p2};
}

} // namespace

Result<std::unique_ptr<iTunesClass>> iTunesClass::open(bool readHeader, bool readTracks, bool readPlaylists,
                                                       const iTunesFolders &folders)
{
    auto library = iTunesSpecialFolder::MusicLibrary(folders);
    if (!library)
        return library.error();
    return openFile(library.value(), readHeader, readTracks, readPlaylists);
}

Result<std::unique_ptr<iTunesClass>> iTunesClass::openFile(const FolderItem &library, bool readHeader, bool readTracks,
                                                           bool readPlaylists)
{
    std::unique_ptr<iTunesClass> object(new iTunesClass);
    object->m_file = library;
    const Result<void> read = (readTracks || readPlaylists) ? object->readWhole(readHeader, readTracks, readPlaylists)
                              : readHeader                  ? object->readHeaderOnly()
                                                            : Result<void>();
    if (!read)
        return read.error();
    return object;
}

void iTunesClass::scanHeader(std::string_view header)
{
    if (ScanKeys(header, iTunesHeaderTokens(), *this))
        lasterrorcode = "Header Parse Error";
}

Result<void> iTunesClass::readHeaderOnly()
{
    // Start-up wants the version alone, so only the head of the file is read: a first block,
    // then the most a header could need. A file whose head holds no header is not in iTunes'
    // layout; unless that head was the whole file (a small property list), its version is
    // unknown rather than worth reading a library of a gigabyte on the way to the first window.
    for (const std::size_t headBytes : {kHeaderReadBlock, kHeaderCeiling}) {
        auto head = platform::readFileHead(m_file.path(), headBytes);
        if (!head)
            return head.error();
        const std::string_view text(reinterpret_cast<const char *>(head->bytes.data()), head->bytes.size());
        if (const auto span = findHeader(text)) {
            scanHeader(text.substr(span->begin, span->end - span->begin));
            return {};
        }
        if (head->isWhole)
            return readAsPropertyList(head->bytes);
    }
    qCInfo(lcITunes) << "no iTunes header in the first" << kHeaderCeiling
                     << "bytes; version unknown:" << m_file.absolutePath().c_str();
    return {};
}

Result<std::unique_ptr<iTunesClass>> iTunesClass::fromBytes(std::vector<std::uint8_t> bytes)
{
    std::unique_ptr<iTunesClass> object(new iTunesClass);
    const Result<void> read = object->readText(std::move(bytes), true, true, true);
    if (!read)
        return read.error();
    return object;
}

Result<void> iTunesClass::readWhole(bool readHeader, bool readTracks, bool readPlaylists)
{
    auto bytes = m_file.readAll(kLibraryCeiling);
    if (!bytes)
        return bytes.error();
    return readText(std::move(bytes.value()), readHeader, readTracks, readPlaylists);
}

Result<void> iTunesClass::readText(std::vector<std::uint8_t> bytes, bool readHeader, bool readTracks,
                                   bool readPlaylists)
{
    m_text.assign(bytes.begin(), bytes.end());
    const std::string_view text(m_text);
    const auto header = findHeader(text);
    // iTunes writes each key and its value on one line; the tracks and playlists are cut by
    // that layout, so a library written otherwise (plistlib, plutil) is read as a property list.
    const bool keyValueOnOneLine =
        header && text.substr(header->begin, header->end - header->begin).find("</key><") != std::string_view::npos;
    if (!header || ((readTracks || readPlaylists) && !keyValueOnOneLine)) {
        m_text.clear();
        return (readHeader || readTracks || readPlaylists)
                   ? readAsPropertyList(bytes, readHeader, readTracks, readPlaylists)
                   : Result<void>();
    }
    // A section whose end is missing is taken as empty rather than cut at a position that was
    // never found. The tracks section stops before its last track's closing tag, as the
    // tracks between them are cut at theirs.
    const std::size_t tracksBegin = header->end + M2.size();
    std::size_t tracksEnd = text.find(kTracksEnd, tracksBegin);
    if (tracksEnd != std::string_view::npos) {
        m_tracks = text.substr(tracksBegin, tracksEnd - tracksBegin);
        const std::size_t lastTrack = m_tracks.rfind(kLastTrackEnd);
        if (lastTrack != std::string_view::npos)
            m_tracks = m_tracks.substr(0, lastTrack);
        else if (m_tracks.find_first_not_of(" \t\r\n") == std::string_view::npos)
            m_tracks = {};
    } else {
        tracksEnd = tracksBegin;
    }
    const std::size_t playlistsMarker = text.find(kPlaylistsBegin, tracksEnd);
    if (playlistsMarker != std::string_view::npos) {
        const std::size_t playlistsBegin = playlistsMarker + kPlaylistsBegin.size();
        const std::size_t playlistsEnd = text.find(kPlaylistsEnd, playlistsBegin);
        // The section keeps the line end and tab before "</array>", as before each playlist.
        if (playlistsEnd != std::string_view::npos)
            m_playlists = text.substr(playlistsBegin, playlistsEnd + 2 - playlistsBegin);
        if (m_playlists.find_first_not_of(" \t\r\n") == std::string_view::npos)
            m_playlists = {};
    }
    if (readHeader) {
        scanHeader(text.substr(header->begin, header->end - header->begin));
        if (!lasterrorcode.empty())
            return {};
    }
    // An empty section is a library without tracks (or playlists), not one nameless entry.
    if (readTracks && !m_tracks.empty() && mTracks.Parse(m_tracks)) {
        lasterrorcode = "Tracks Parse Error";
        return {};
    }
    if (readPlaylists && !m_playlists.empty() && mPlaylists.Parse(m_playlists)) {
        lasterrorcode = "Playlist Parse Error";
        return {};
    }
    if (readTracks && readPlaylists)
        linkPlaylists();
    return {};
}

void iTunesClass::linkPlaylists()
{
    for (const auto &playlist : mPlaylists.Playlists) {
        for (const iTunesPlaylistTrack &entry : playlist->PlaylistTracks) {
            // An entry naming a track the library does not hold is passed over: one stale id
            // must not cost the user the whole library.
            const auto track = mTracks.GetTrackById(entry.TrackID);
            if (!track)
                continue;
            track->Playlists.push_back(playlist);
            playlist->Tracks.push_back(track);
        }
    }
}

Result<void> iTunesClass::readAsPropertyList(const std::vector<std::uint8_t> &bytes, bool readHeader, bool readTracks,
                                             bool readPlaylists)
{
    auto list = PropertyList::parse(bytes);
    if (!list || plist_get_node_type(list->root()) != PLIST_DICT)
        return platform::makeError(Error::Code::Damaged, "the iTunes library is unreadable", m_file.absolutePath());
    qCInfo(lcITunes) << "iTunes library not in iTunes' layout; read as a property list:"
                     << m_file.absolutePath().c_str();
    m_readAsPropertyList = true;
    const plist_t root = list->root();
    readListsFromPropertyList(root, readTracks, readPlaylists);
    if (!readHeader)
        return {};
    MajorVersion = int32OrZero(integerValue(dictItem(root, "Major Version")).value_or(0));
    MinorVersion = int32OrZero(integerValue(dictItem(root, "Minor Version")).value_or(0));
    ApplicationVersion = stringValue(dictItem(root, "Application Version")).value_or("");
    MusicFolder = stringValue(dictItem(root, "Music Folder")).value_or("");
    LibraryPersistentID = stringValue(dictItem(root, "Library Persistent ID")).value_or("");
    return {};
}

Result<std::shared_ptr<const iTunesClass>> iTunesClass::NewInstance(const iTunesFolders &folders)
{
    static std::mutex mutex;
    static std::shared_ptr<const iTunesClass> miTunesClass;
    static std::string miTunesHash;
    static FolderItem miTunesFile;

    auto library = iTunesSpecialFolder::MusicLibrary(folders);
    if (!library)
        return library.error();
    auto digest = FileHash::MD5(library.value());
    if (!digest)
        return digest.error();

    std::lock_guard lock(mutex);
    if (miTunesClass && digest.value() == miTunesHash && library.value() == miTunesFile)
        return miTunesClass;
    auto fresh = openFile(library.value(), true, true, true);
    if (!fresh)
        return fresh.error(); // the old digest stays, so the next call tries again
    miTunesClass = std::move(fresh.value());
    miTunesHash = digest.value();
    miTunesFile = library.value();
    return miTunesClass;
}

} // namespace itunes
