/*
 * Keeps the library as a property-list tree, with maps from IDs and locations into it and a list
 * of changes not yet written. An edit goes through record, which applies it to the tree and then
 * appends it to m_changes. save writes the whole tree to a temporary file and puts that in place
 * of the old one; when the file's stamp shows another program's write, reload reads the new file
 * and applies the pending changes again. The maps point at nodes the tree owns, so whatever frees
 * a node must first drop its entries. Nothing here locks; callers must serialise.
 */
#include "itunes_host/StandInLibrary.h"

#include "itunes/LibraryScan.h"
#include "itunes/Logging.h"
#include "itunes/iTunesSpecialFolder.h"
#include "itunes_host/LibraryWriter.h"
#include "platform/Clock.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace itunes_host {

using itunes::dictItem;
using itunes::forEachEntry;
using itunes::integerValue;
using itunes::stringValue;
using platform::Error;
using platform::FolderItem;
using platform::Result;

namespace {

constexpr std::int64_t kPlistEpoch = 978307200; // 2001-01-01 in Unix seconds
// The library is read whole into memory; a gigabyte is far beyond any real library (100 000
// tracks take some 80 MB) and keeps a runaway file from exhausting memory.
constexpr std::uint64_t kLibraryCeiling = 1024ull * 1024 * 1024;
constexpr std::int64_t kHighestRating = 100;
// How often a save reads the file again because another program wrote it meanwhile before it
// gives up for now; the changes stay for the next save.
constexpr int kSaveAttempts = 5;
// How often a read starts again because the file changed while it was read.
constexpr int kReadAttempts = 5;

// libplist counts dates from 2001, hence the subtraction. The caller owns the new node until it is
// put into a dictionary.
plist_t nowDate()
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(platform::now().time_since_epoch()).count();
    return plist_new_date(static_cast<std::int32_t>(seconds - kPlistEpoch), 0);
}

// Sixteen hexadecimal digits, padded with zeros, and the closing NUL fill the 17 bytes: the value
// 255 would read 00000000000000FF.
std::string newPersistentId()
{
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llX",
                  static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    return buffer;
}

// Accepts a number only when it fills the whole text: "80" gives 80, while "80 ", "+80", "4.5" and
// an empty text give nothing, as does a value too large for 64 bits.
std::optional<std::int64_t> strictInteger(const std::string &text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

Error noTrack(const std::string &id)
{
    return platform::makeError(Error::Code::NotFound, "no track with that persistent ID", id);
}

Error noPlaylist(const std::string &id)
{
    return platform::makeError(Error::Code::NotFound, "no user playlist with that persistent ID", id);
}

// The dictionary takes ownership of the value and frees one it already held under that key, so a
// pointer to the old value must not be used afterwards.
void setItem(plist_t dict, const char *key, plist_t value)
{
    plist_dict_set_item(dict, key, value);
}

// Builds the tree in memory only; the file appears with the first save. The caller takes ownership
// of the root.
plist_t newLibrary(const FolderItem &musicFolder)
{
    plist_t root = plist_new_dict();
    setItem(root, "Major Version", plist_new_uint(1));
    setItem(root, "Minor Version", plist_new_uint(1));
    setItem(root, "Date", nowDate());
    setItem(root, "Application Version", plist_new_string("10.2"));
    setItem(root, "Features", plist_new_uint(5));
    setItem(root, "Show Content Ratings", plist_new_bool(1));
    const std::string media =
        itunes::iTunesSpecialFolder::FileURLFromPath(musicFolder.child("iTunes").child("iTunes Media").path()) + "/";
    setItem(root, "Music Folder", plist_new_string(media.c_str()));
    setItem(root, "Library Persistent ID", plist_new_string(newPersistentId().c_str()));
    setItem(root, "Tracks", plist_new_dict());
    plist_t playlists = plist_new_array();
    plist_t master = plist_new_dict();
    setItem(master, "Name", plist_new_string("Library"));
    setItem(master, "Master", plist_new_bool(1));
    // Tracks and playlists draw their numbers from one counter, so with 1 taken here the first
    // track imported into a new library gets 2.
    setItem(master, "Playlist ID", plist_new_uint(1));
    setItem(master, "Playlist Persistent ID", plist_new_string(newPersistentId().c_str()));
    setItem(master, "Visible", plist_new_bool(0));
    setItem(master, "All Items", plist_new_bool(1));
    setItem(master, "Playlist Items", plist_new_array());
    plist_array_append_item(playlists, master);
    setItem(root, "Playlists", playlists);
    return root;
}

// A missing "Master", one that is not a boolean and one that is false all make it a user playlist.
bool isMaster(plist_t playlist)
{
    const plist_t master = dictItem(playlist, "Master");
    return master && plist_get_node_type(master) == PLIST_BOOLEAN && plist_bool_val_is_true(master);
}

// With `create` set, a missing list or one of the wrong type is replaced by an empty array;
// without it the result is null and the playlist stays untouched.
plist_t itemsOf(plist_t playlist, bool create)
{
    plist_t items = dictItem(playlist, "Playlist Items");
    if ((!items || plist_get_node_type(items) != PLIST_ARRAY) && create) {
        setItem(playlist, "Playlist Items", plist_new_array());
        items = dictItem(playlist, "Playlist Items");
    }
    return items && plist_get_node_type(items) == PLIST_ARRAY ? items : nullptr;
}

// Does not look for the track first, so adding it twice lists it twice.
void appendItem(plist_t playlist, std::int64_t trackId)
{
    plist_t item = plist_new_dict();
    setItem(item, "Track ID", plist_new_uint(static_cast<std::uint64_t>(trackId)));
    plist_array_append_item(itemsOf(playlist, true), item);
}

void removeItems(plist_t playlist, std::int64_t trackId)
{
    const plist_t items = itemsOf(playlist, false);
    if (!items)
        return;
    // Runs from the end so that a removal does not shift items still to be looked at. With IDs 5,
    // 7, 7, 9 a forward loop would remove the first 7, move the second into its place and step
    // past it.
    for (std::uint32_t i = plist_array_get_size(items); i-- > 0;)
        if (integerValue(dictItem(plist_array_get_item(items, i), "Track ID")) == trackId)
            plist_array_remove_item(items, i);
}

// The inode is part of the stamp, so a file replaced by rename is told from the old one even when
// size and time agree.
std::optional<StandInLibrary::FileStamp> stampOf(const struct stat &st)
{
    return StandInLibrary::FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                     static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// The mode a new file gets from a program that leaves the choice to the user: 0666 less the
// umask. Read from the kernel's status of this process, since umask() itself can only be read
// by changing it, for every thread at once.
mode_t newFileMode()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0)
            continue;
        unsigned value = 0;
        // Starts at 6, just after "Umask:". The value is octal: "Umask:", a tab and "0022" give
        // 0666 & ~0022, which is 0644.
        const auto start = line.find_first_not_of(" \t", 6);
        const char *digits = line.c_str() + (start == std::string::npos ? line.size() : start);
        if (std::from_chars(digits, line.c_str() + line.size(), value, 8).ec == std::errc())
            return static_cast<mode_t>(0666 & ~value);
    }
    // Used when the status cannot be read or has no usable Umask line; it equals the result for
    // the common umask 0022.
    return 0644;
}

} // namespace

// A missing file is no error: the result is then a new library in memory without a stamp. A file
// that exists but cannot be read or parsed fails the call.
Result<StandInLibrary> StandInLibrary::open(const FolderItem &file, const FolderItem &musicFolder)
{
    StandInLibrary library;
    library.m_file = file;
    library.m_musicFolder = musicFolder;
    if (auto read = library.read(); !read)
        return read.error();
    return library;
}

// Accepts the bytes only when the stamp is the same before and after reading, so a file caught
// halfway through a write is read again. m_root, m_stamp and the maps change only once the outcome
// is certain; a failed read leaves the former state in place. Pending changes are not touched,
// which reload relies on.
Result<void> StandInLibrary::read()
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const auto before = currentStamp();
        if (!before) {
            m_root = itunes::PropertyList::adopt(newLibrary(m_musicFolder));
            // An empty stamp means there was no file. save takes it as a reason to write even
            // without changes, and writeOnce passes it on so that an existing entry is not
            // replaced.
            m_stamp.reset();
            buildIndexes();
            return {};
        }
        auto bytes = m_file.readAll(kLibraryCeiling);
        if (!bytes && bytes.error().code == Error::Code::NotFound)
            continue; // removed while we looked: start again
        if (!bytes)
            return bytes.error();
        if (currentStamp() != before)
            continue; // written while we read it
        auto list = itunes::PropertyList::parse(bytes.value());
        if (!list || plist_get_node_type(list->root()) != PLIST_DICT)
            return platform::makeError(Error::Code::Damaged, "the iTunes library is unreadable; left as it is",
                                       m_file.absolutePath());
        m_root = std::move(list.value());
        m_stamp = before;
        buildIndexes();
        return {};
    }
    return platform::makeError(Error::Code::Failed, "the iTunes library kept changing while it was read",
                               m_file.absolutePath());
}

// Must run whenever m_root is replaced, because the maps hold raw pointers into the former tree.
// m_sameTrackAs is left alone: it translates IDs already handed to callers.
void StandInLibrary::buildIndexes()
{
    const plist_t root = m_root.root();
    // Fills in absent sections only. One that is present with the wrong type stays as it is, and
    // tracks() or playlists() then returns null.
    if (!dictItem(root, "Tracks"))
        setItem(root, "Tracks", plist_new_dict());
    if (!dictItem(root, "Playlists"))
        setItem(root, "Playlists", plist_new_array());
    m_tracksById.clear();
    m_idByLocation.clear();
    m_userPlaylistsById.clear();
    m_masters.clear();
    m_highestId = 0;
    // The first of two entries with one ID or location is the one a search in file order finds.
    forEachEntry(tracks(), [&](const std::string &, plist_t track) {
        // Takes the maximum before the test below, so the number of a track without a persistent
        // ID is still not given out again.
        m_highestId = std::max(m_highestId, integerValue(dictItem(track, "Track ID")).value_or(0));
        const auto id = stringValue(dictItem(track, "Persistent ID"));
        if (!id || id->empty())
            return true;
        m_tracksById.emplace(itunes::asciiLower(*id), track);
        // Keys are in lower case but the stored ID keeps its own spelling, since importTrack
        // returns it to the caller.
        if (const auto location = stringValue(dictItem(track, "Location")))
            m_idByLocation.emplace(*location, *id);
        return true;
    });
    const plist_t list = playlists();
    const std::uint32_t size = list ? plist_array_get_size(list) : 0;
    for (std::uint32_t i = 0; i < size; ++i) {
        const plist_t playlist = plist_array_get_item(list, i);
        m_highestId = std::max(m_highestId, integerValue(dictItem(playlist, "Playlist ID")).value_or(0));
        if (isMaster(playlist)) {
            // Kept out of the map of user playlists, so no handler can delete, empty or add to a
            // master by its ID; imports reach masters through insertTrack.
            m_masters.push_back(playlist);
            continue;
        }
        const auto id = stringValue(dictItem(playlist, "Playlist Persistent ID"));
        if (id && !id->empty())
            m_userPlaylistsById.emplace(itunes::asciiLower(*id), playlist);
    }
}

// Two empty stamps compare equal, so a library without a file is not stale while there still is
// none.
std::optional<StandInLibrary::FileStamp> StandInLibrary::currentStamp() const
{
    struct stat st {};
    if (::lstat(m_file.path().c_str(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

bool StandInLibrary::isStale() const
{
    // With changes pending the answer is false whatever the file looks like, because the host
    // drops a stale library and would lose them. save brings the two together instead.
    return m_changes.empty() && currentStamp() != m_stamp;
}

Result<void> StandInLibrary::createIfMissing()
{
    return m_stamp ? Result<void>() : save();
}

// Used when the file changed while changes were pending. If the read fails, m_changes is still
// complete and a later save can try again.
Result<void> StandInLibrary::reload()
{
    if (auto read = this->read(); !read)
        return read;
    // Applied again in order over what the other program wrote; a change that no longer fits
    // (it removed the playlist a track went into) gives way to that program's.
    std::vector<Change> applied;
    for (Change &change : m_changes) {
        // Calls apply and not record, which would append to m_changes while this loop walks it.
        // With an import of A and an addition of A to playlist P pending, and P gone from the new
        // file, the import stays and the addition is dropped.
        if (auto done = apply(change); !done) {
            qCWarning(lcITunes) << "stand-in: a change no longer fits the library another program wrote:"
                                << done.error().describe().c_str();
            continue;
        }
        applied.push_back(std::move(change));
    }
    m_changes = std::move(applied);
    return {};
}

Result<void> StandInLibrary::save()
{
    // Both parts are needed: without a stamp there is no file yet, and a library with no changes
    // must still be written.
    if (m_changes.empty() && m_stamp)
        return {};
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        if (currentStamp() != m_stamp) {
            if (auto reloaded = reload(); !reloaded)
                return reloaded;
            // Every pending change may have been dropped in the reload; memory then matches the
            // file and there is nothing to write.
            if (m_changes.empty() && m_stamp)
                return {};
        }
        auto written = writeOnce();
        // Exists means the file changed after the look above, so the next round reloads and tries
        // again. Other errors go straight back to the caller, with the changes kept.
        if (written || written.error().code != Error::Code::Exists)
            return written;
    }
    return platform::makeError(Error::Code::Failed, "another program keeps writing the iTunes library; not written",
                               m_file.absolutePath());
}

// Makes one attempt to replace the file. The temporary file is written in full and synced before
// it takes the library's place, so an error on the way leaves the old library whole and the
// changes pending.
Result<void> StandInLibrary::writeOnce()
{
    setItem(m_root.root(), "Date", nowDate());
    const std::string text = writeLibraryXml(m_root.root());
    const FolderItem folder = m_file.parent();
    // A failure to make the folder is ignored when the folder is there all the same.
    if (auto made = folder.createAsFolder(true); !made && !folder.isDirectory())
        return made.error();

    // The file keeps the permission bits it has; a new one gets those any new file gets.
    mode_t mode = newFileMode();
    struct stat existing {};
    if (::lstat(m_file.path().c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;

    platform::TemporaryFileBeside temp(m_file, platform::TemporaryFileBeside::Naming::Unnamed);
    if (!temp.valid())
        return temp.openError();
    // A file system that keeps no permission bits (FAT) refuses chmod; that is no failure.
    if (::fchmod(temp.fd(), mode) != 0)
        qCDebug(lcITunes) << "stand-in: cannot set the library's mode:" << std::strerror(errno);
    const auto *begin = reinterpret_cast<const std::uint8_t *>(text.data());
    // Taken from the open descriptor after the last write, not from the path after the commit. A
    // write by another program right after the commit therefore still differs from m_stamp and is
    // noticed.
    struct stat ours {};
    if (!platform::writeAll(temp.fd(), begin, text.size()) || ::fsync(temp.fd()) != 0 || ::fstat(temp.fd(), &ours) != 0)
        return platform::makeError(Error::Code::Io, std::string("cannot write: ") + std::strerror(errno),
                                   m_file.absolutePath());

    // Only over the file as it was read: what another program wrote meanwhile is read and kept.
    // The look and the rename are two steps; a write that falls in the microseconds between
    // them is not seen, as with any program that does not lock the file (iTunes locks nothing).
    if (currentStamp() != m_stamp)
        return platform::makeError(Error::Code::Exists, "written by another program meanwhile", m_file.absolutePath());
    // A new library never takes the place of an entry that appeared meanwhile.
    if (auto placed = temp.commit(m_stamp.has_value()); !placed)
        return placed;
    m_stamp = stampOf(ours);
    // Cleared only once the new file is in place; each earlier return keeps them for the next
    // save.
    m_changes.clear();
    return {};
}

// Null when the entry is not a dictionary, which callers test before adding to it.
plist_t StandInLibrary::tracks() const
{
    const plist_t node = dictItem(m_root.root(), "Tracks");
    return node && plist_get_node_type(node) == PLIST_DICT ? node : nullptr;
}

plist_t StandInLibrary::playlists() const
{
    const plist_t node = dictItem(m_root.root(), "Playlists");
    return node && plist_get_node_type(node) == PLIST_ARRAY ? node : nullptr;
}

// Looks through m_sameTrackAs first, so an ID given out for an import still finds the track after
// another program turned out to have added the same file.
plist_t StandInLibrary::trackById(const std::string &persistentId) const
{
    if (persistentId.empty())
        return nullptr;
    std::string key = itunes::asciiLower(persistentId);
    if (const auto same = m_sameTrackAs.find(key); same != m_sameTrackAs.end())
        key = same->second;
    const auto found = m_tracksById.find(key);
    return found == m_tracksById.end() ? nullptr : found->second;
}

plist_t StandInLibrary::userPlaylistById(const std::string &persistentId) const
{
    const auto found = m_userPlaylistsById.find(itunes::asciiLower(persistentId));
    return persistentId.empty() || found == m_userPlaylistsById.end() ? nullptr : found->second;
}

// Draws again while the ID belongs to a known track or user playlist, comparing in lower case as
// the maps do.
std::string StandInLibrary::newPersistentIdUnused() const
{
    std::string id;
    do
        id = newPersistentId();
    while (m_tracksById.contains(itunes::asciiLower(id)) || m_userPlaylistsById.contains(itunes::asciiLower(id)));
    return id;
}

// Takes ownership of the track by putting it into the tree. Dictionary key and "Track ID" get the
// same number: with a highest ID of 41 and a foreign entry already under key "42", the track gets
// 43.
void StandInLibrary::insertTrack(plist_t track, const std::string &persistentId, const std::string &location)
{
    std::int64_t id = m_highestId + 1;
    while (dictItem(tracks(), std::to_string(id).c_str())) // keys need not match the IDs in a foreign file
        ++id;
    m_highestId = id;
    setItem(track, "Track ID", plist_new_uint(static_cast<std::uint64_t>(id)));
    setItem(tracks(), std::to_string(id).c_str(), track);
    m_tracksById.emplace(itunes::asciiLower(persistentId), track);
    m_idByLocation.emplace(location, persistentId);
    // A master lists the whole library, so each one gets the new track.
    for (const plist_t master : m_masters)
        appendItem(master, id);
}

// Applies before it notes the change, so one that fails is not replayed at the next reload.
Result<void> StandInLibrary::record(Change change)
{
    if (auto done = apply(change); !done)
        return done;
    m_changes.push_back(std::move(change));
    return {};
}

// Runs once when a change is made and again after each reload, so it may depend only on the change
// and the present tree. Persistent IDs are therefore drawn by the callers and carried in the
// change, while numeric IDs are given out here anew. Each case makes its checks before it alters
// anything, so a failure leaves the tree as it was; a new kind must keep to that.
Result<void> StandInLibrary::apply(const Change &change)
{
    using Kind = Change::Kind;
    switch (change.kind) {
    case Kind::Import: {
        if (!tracks())
            return platform::makeError(Error::Code::Damaged, "the library has no track dictionary");
        const std::string &location = change.second;
        if (const auto found = m_idByLocation.find(location); found != m_idByLocation.end()) {
            // Another program added the same file meanwhile: iTunes holds a file once.
            if (itunes::asciiLower(found->second) != itunes::asciiLower(change.first))
                m_sameTrackAs[itunes::asciiLower(change.first)] = itunes::asciiLower(found->second);
            return {};
        }
        // Inserts a copy, because the tree frees what it holds and the change must still have its
        // track for a later reload.
        insertTrack(plist_copy(change.track->root()), change.first, location);
        return {};
    }
    case Kind::CreatePlaylist: {
        if (!playlists())
            return platform::makeError(Error::Code::Damaged, "the library has no playlist array");
        plist_t playlist = plist_new_dict();
        setItem(playlist, "Name", plist_new_string(change.second.c_str()));
        setItem(playlist, "Playlist ID", plist_new_uint(static_cast<std::uint64_t>(++m_highestId)));
        setItem(playlist, "Playlist Persistent ID", plist_new_string(change.first.c_str()));
        setItem(playlist, "All Items", plist_new_bool(1));
        plist_array_append_item(playlists(), playlist);
        m_userPlaylistsById.emplace(itunes::asciiLower(change.first), playlist);
        return {};
    }
    case Kind::AddToPlaylist: {
        const plist_t playlist = userPlaylistById(change.second);
        if (!playlist)
            return noPlaylist(change.second);
        const plist_t track = trackById(change.first);
        if (!track)
            return noTrack(change.first);
        // The number is read from the present tree, since a track imported here may get another
        // one after a reload.
        appendItem(playlist, integerValue(dictItem(track, "Track ID")).value_or(0));
        return {};
    }
    case Kind::SetRating:
    case Kind::SetPlayedCount: {
        const plist_t track = trackById(change.first);
        if (!track)
            return noTrack(change.first);
        // setRating and setPlayedCount have already checked the text and stored it as a plain
        // number.
        const auto value = strictInteger(change.second).value_or(0);
        setItem(track, change.kind == Kind::SetRating ? "Rating" : "Play Count",
                plist_new_uint(static_cast<std::uint64_t>(value)));
        return {};
    }
    case Kind::DeleteTrack: {
        const plist_t track = trackById(change.first);
        if (!track)
            return noTrack(change.first);
        // Read now because the removal below frees the node, and the playlists refer to the track
        // by this number.
        const std::int64_t id = integerValue(dictItem(track, "Track ID")).value_or(0);
        // Finds the dictionary key by comparing nodes, as in a foreign file the key may differ
        // from the "Track ID".
        std::string key;
        forEachEntry(tracks(), [&](const std::string &k, plist_t value) {
            if (value == track)
                key = k;
            return key.empty();
        });
        // Removes the entry by node and not by ID, since the ID asked for may have been translated
        // through m_sameTrackAs. It must come before the node is freed, or the map would keep a
        // dangling pointer.
        std::erase_if(m_tracksById, [&](const auto &entry) { return entry.second == track; });
        if (const auto location = stringValue(dictItem(track, "Location")))
            m_idByLocation.erase(*location);
        plist_dict_remove_item(tracks(), key.c_str()); // frees the track
        const plist_t list = playlists();
        const std::uint32_t size = list ? plist_array_get_size(list) : 0;
        // Goes through all playlists, masters included, so that none still lists the removed
        // track.
        for (std::uint32_t i = 0; i < size; ++i)
            removeItems(plist_array_get_item(list, i), id);
        return {}; // the file itself stays where it lies
    }
    case Kind::DeletePlaylist: {
        const plist_t playlist = userPlaylistById(change.first);
        if (!playlist)
            return noPlaylist(change.first);
        // Dropped from the map before the array frees the playlist. Its tracks stay in the
        // library.
        m_userPlaylistsById.erase(itunes::asciiLower(change.first));
        plist_array_remove_item(playlists(), plist_array_get_item_index(playlist));
        return {};
    }
    case Kind::EmptyPlaylist: {
        const plist_t playlist = userPlaylistById(change.first);
        if (!playlist)
            return noPlaylist(change.first);
        // Removes the whole list; itemsOf makes a new one when a track is next added.
        plist_dict_remove_item(playlist, "Playlist Items");
        return {};
    }
    }
    return platform::makeError(Error::Code::Failed, "unknown change");
}

// Answers with the persistent ID of the track for that file. The path must be absolute and name a
// regular file; importing it a second time returns the first ID and records nothing.
Result<std::string> StandInLibrary::importTrack(const std::string &path)
{
    const FolderItem file{std::filesystem::path(path)};
    std::error_code ec;
    if (path.empty() || !file.path().is_absolute() || !std::filesystem::is_regular_file(file.path(), ec))
        return platform::makeError(Error::Code::NotFound, "no file to add", path);
    if (!tracks())
        return platform::makeError(Error::Code::Damaged, "the library has no track dictionary");

    const std::string location = itunes::iTunesSpecialFolder::FileURLFromPath(file.path());
    if (const auto found = m_idByLocation.find(location); found != m_idByLocation.end())
        return found->second; // iTunes adds a file once and answers with the track it has

    Change change{Change::Kind::Import, newPersistentIdUnused(), location, std::nullopt};
    plist_t track = plist_new_dict();
    // The name is the file name without its last extension: "/music/Song.mp3" gives "Song". No
    // tags are read from the file.
    setItem(track, "Name", plist_new_string(file.path().stem().string().c_str()));
    setItem(track, "Size", plist_new_uint(file.length()));
    setItem(track, "Date Added", nowDate());
    setItem(track, "Persistent ID", plist_new_string(change.first.c_str()));
    setItem(track, "Track Type", plist_new_string("File"));
    setItem(track, "Location", plist_new_string(location.c_str()));
    // The change now owns this node; apply puts only copies into the tree.
    change.track = itunes::PropertyList::adopt(track);
    // Copied out first, because the change is moved away in the next line.
    const std::string persistentId = change.first;
    if (auto recorded = record(std::move(change)); !recorded)
        return recorded.error();
    return persistentId;
}

// Names need not be unique: each call makes another playlist, told apart by its ID.
Result<std::string> StandInLibrary::createPlaylist(const std::string &name)
{
    if (!playlists())
        return platform::makeError(Error::Code::Damaged, "the library has no playlist array");
    const std::string persistentId = newPersistentIdUnused();
    if (auto recorded = record({Change::Kind::CreatePlaylist, persistentId, name, std::nullopt}); !recorded)
        return recorded.error();
    return persistentId;
}

Result<void> StandInLibrary::addTrackToPlaylist(const std::string &trackId, const std::string &playlistId)
{
    // Unknown IDs are reported by apply, the playlist before the track.
    return record({Change::Kind::AddToPlaylist, trackId, playlistId, std::nullopt});
}

Result<void> StandInLibrary::setRating(const std::string &trackId, const std::string &rating)
{
    // Asked first so that an unknown track is reported as such even when the rating is bad too.
    if (!trackById(trackId))
        return noTrack(trackId);
    const auto value = strictInteger(rating);
    // 0 and 100 pass; "101", "-1" and "4.5" are refused. The number is stored in plain form, so
    // "080" is recorded as "80".
    if (!value || *value < 0 || *value > kHighestRating)
        return platform::makeError(Error::Code::Refused, "a rating is a whole number from 0 to 100", rating);
    return record({Change::Kind::SetRating, trackId, std::to_string(*value), std::nullopt});
}

Result<void> StandInLibrary::setPlayedCount(const std::string &trackId, const std::string &count)
{
    if (!trackById(trackId))
        return noTrack(trackId);
    const auto value = strictInteger(count);
    // Has no upper limit of its own beyond what 64 signed bits hold.
    if (!value || *value < 0)
        return platform::makeError(Error::Code::Refused, "a played count is a whole number of 0 or more", count);
    return record({Change::Kind::SetPlayedCount, trackId, std::to_string(*value), std::nullopt});
}

// Sees changes not yet saved, as it reads the tree. A track without a rating answers "0".
Result<std::string> StandInLibrary::rating(const std::string &trackId) const
{
    const plist_t track = trackById(trackId);
    if (!track)
        return noTrack(trackId);
    return std::to_string(integerValue(dictItem(track, "Rating")).value_or(0));
}

// Derived from the stored location; whether the file still exists is not checked here.
Result<std::string> StandInLibrary::filePath(const std::string &trackId) const
{
    const plist_t track = trackById(trackId);
    if (!track)
        return noTrack(trackId);
    const auto file =
        itunes::iTunesSpecialFolder::GetFolderItemFromFileURL(stringValue(dictItem(track, "Location")).value_or(""));
    if (file.isNull())
        return platform::makeError(Error::Code::NotFound, "the track has no file location", trackId);
    return file.absolutePath();
}

Result<void> StandInLibrary::reveal(const std::string &trackId) const
{
    // iTunes selects the track in its window; the stand-in has no window to show it in.
    return trackById(trackId) ? Result<void>() : Result<void>(noTrack(trackId));
}

// The second text of the change is unused for this kind, as for the two playlist removals below;
// apply checks the ID.
Result<void> StandInLibrary::deleteTrack(const std::string &trackId)
{
    return record({Change::Kind::DeleteTrack, trackId, {}, std::nullopt});
}

Result<void> StandInLibrary::deletePlaylist(const std::string &playlistId)
{
    return record({Change::Kind::DeletePlaylist, playlistId, {}, std::nullopt});
}

Result<void> StandInLibrary::deleteAllTracksFromPlaylist(const std::string &playlistId)
{
    return record({Change::Kind::EmptyPlaylist, playlistId, {}, std::nullopt});
}

} // namespace itunes_host
