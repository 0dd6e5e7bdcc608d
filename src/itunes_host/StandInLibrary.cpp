#include "itunes_host/StandInLibrary.h"

#include "itunes/LibraryScan.h"
#include "itunes/iTunesSpecialFolder.h"
#include "itunes_host/LibraryWriter.h"
#include "platform/Clock.h"

#include <QRandomGenerator>

#include <charconv>
#include <cstdio>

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
// The library is read whole before every run of the stand-in; a gigabyte is far beyond any
// real library and keeps a runaway file from exhausting memory.
constexpr std::uint64_t kLibraryCeiling = 1024ull * 1024 * 1024;
constexpr std::int64_t kHighestRating = 100;

plist_t nowDate()
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(platform::now().time_since_epoch()).count();
    return plist_new_date(static_cast<std::int32_t>(seconds - kPlistEpoch), 0);
}

std::string newPersistentId()
{
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llX",
                  static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    return buffer;
}

bool sameId(plist_t node, const char *key, const std::string &id)
{
    const auto value = stringValue(dictItem(node, key));
    return value && !id.empty() && itunes::asciiLower(*value) == itunes::asciiLower(id);
}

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

void setItem(plist_t dict, const char *key, plist_t value)
{
    plist_dict_set_item(dict, key, value);
}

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
    setItem(master, "Playlist ID", plist_new_uint(1));
    setItem(master, "Playlist Persistent ID", plist_new_string(newPersistentId().c_str()));
    setItem(master, "Visible", plist_new_bool(0));
    setItem(master, "All Items", plist_new_bool(1));
    setItem(master, "Playlist Items", plist_new_array());
    plist_array_append_item(playlists, master);
    setItem(root, "Playlists", playlists);
    return root;
}

bool isMaster(plist_t playlist)
{
    const plist_t master = dictItem(playlist, "Master");
    return master && plist_get_node_type(master) == PLIST_BOOLEAN && plist_bool_val_is_true(master);
}

plist_t itemsOf(plist_t playlist, bool create)
{
    plist_t items = dictItem(playlist, "Playlist Items");
    if ((!items || plist_get_node_type(items) != PLIST_ARRAY) && create) {
        setItem(playlist, "Playlist Items", plist_new_array());
        items = dictItem(playlist, "Playlist Items");
    }
    return items && plist_get_node_type(items) == PLIST_ARRAY ? items : nullptr;
}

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
    for (std::uint32_t i = plist_array_get_size(items); i-- > 0;)
        if (integerValue(dictItem(plist_array_get_item(items, i), "Track ID")) == trackId)
            plist_array_remove_item(items, i);
}

} // namespace

Result<StandInLibrary> StandInLibrary::open(const FolderItem &file, const FolderItem &musicFolder)
{
    StandInLibrary library;
    library.m_file = file;
    if (!file.exists()) {
        library.m_root = itunes::PropertyList::adopt(newLibrary(musicFolder));
        return library;
    }
    auto bytes = file.readAll(kLibraryCeiling);
    if (!bytes)
        return bytes.error();
    auto list = itunes::PropertyList::parse(bytes.value());
    if (!list || plist_get_node_type(list->root()) != PLIST_DICT)
        return platform::makeError(Error::Code::Damaged, "the iTunes library is unreadable; left as it is",
                                   file.absolutePath());
    library.m_root = std::move(list.value());
    library.m_exists = true;
    if (!dictItem(library.m_root.root(), "Tracks"))
        setItem(library.m_root.root(), "Tracks", plist_new_dict());
    if (!dictItem(library.m_root.root(), "Playlists"))
        setItem(library.m_root.root(), "Playlists", plist_new_array());
    return library;
}

Result<void> StandInLibrary::createIfMissing()
{
    return m_exists ? Result<void>() : save();
}

Result<void> StandInLibrary::save()
{
    setItem(m_root.root(), "Date", nowDate());
    const std::string text = writeLibraryXml(m_root.root());
    if (auto made = m_file.parent().createAsFolder(true); !made && !m_file.parent().isDirectory())
        return made.error();
    const auto *begin = reinterpret_cast<const std::uint8_t *>(text.data());
    if (auto written = m_file.writeAtomically(std::span(begin, text.size())); !written)
        return written.error();
    m_exists = true;
    return {};
}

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

plist_t StandInLibrary::trackById(const std::string &persistentId) const
{
    plist_t found = nullptr;
    forEachEntry(tracks(), [&](const std::string &, plist_t track) {
        if (sameId(track, "Persistent ID", persistentId))
            found = track;
        return found == nullptr;
    });
    return found;
}

plist_t StandInLibrary::userPlaylistById(const std::string &persistentId) const
{
    const plist_t list = playlists();
    const std::uint32_t size = list ? plist_array_get_size(list) : 0;
    for (std::uint32_t i = 0; i < size; ++i) {
        const plist_t playlist = plist_array_get_item(list, i);
        if (!isMaster(playlist) && sameId(playlist, "Playlist Persistent ID", persistentId))
            return playlist;
    }
    return nullptr;
}

std::int64_t StandInLibrary::nextId() const
{
    std::int64_t highest = 0;
    forEachEntry(tracks(), [&](const std::string &, plist_t track) {
        highest = std::max(highest, integerValue(dictItem(track, "Track ID")).value_or(0));
        return true;
    });
    const plist_t list = playlists();
    const std::uint32_t size = list ? plist_array_get_size(list) : 0;
    for (std::uint32_t i = 0; i < size; ++i)
        highest = std::max(highest, integerValue(dictItem(plist_array_get_item(list, i), "Playlist ID")).value_or(0));
    return highest + 1;
}

Result<std::string> StandInLibrary::importTrack(const std::string &path)
{
    const FolderItem file{std::filesystem::path(path)};
    std::error_code ec;
    if (path.empty() || !file.path().is_absolute() || !std::filesystem::is_regular_file(file.path(), ec))
        return platform::makeError(Error::Code::NotFound, "no file to add", path);
    if (!tracks())
        return platform::makeError(Error::Code::Damaged, "the library has no track dictionary");

    const std::string location = itunes::iTunesSpecialFolder::FileURLFromPath(file.path());
    std::string existing;
    forEachEntry(tracks(), [&](const std::string &, plist_t track) {
        if (stringValue(dictItem(track, "Location")) == location)
            existing = stringValue(dictItem(track, "Persistent ID")).value_or("");
        return existing.empty();
    });
    if (!existing.empty())
        return existing; // iTunes adds a file once and answers with the track it has

    const std::int64_t id = nextId();
    const std::string persistentId = newPersistentId();
    plist_t track = plist_new_dict();
    setItem(track, "Track ID", plist_new_uint(static_cast<std::uint64_t>(id)));
    setItem(track, "Name", plist_new_string(file.path().stem().string().c_str()));
    setItem(track, "Size", plist_new_uint(file.length()));
    setItem(track, "Date Added", nowDate());
    setItem(track, "Persistent ID", plist_new_string(persistentId.c_str()));
    setItem(track, "Track Type", plist_new_string("File"));
    setItem(track, "Location", plist_new_string(location.c_str()));
    setItem(tracks(), std::to_string(id).c_str(), track);

    const plist_t list = playlists();
    const std::uint32_t size = list ? plist_array_get_size(list) : 0;
    for (std::uint32_t i = 0; i < size; ++i)
        if (isMaster(plist_array_get_item(list, i)))
            appendItem(plist_array_get_item(list, i), id);
    if (auto saved = save(); !saved)
        return saved.error();
    return persistentId;
}

Result<std::string> StandInLibrary::createPlaylist(const std::string &name)
{
    if (!playlists())
        return platform::makeError(Error::Code::Damaged, "the library has no playlist array");
    const std::string persistentId = newPersistentId();
    plist_t playlist = plist_new_dict();
    setItem(playlist, "Name", plist_new_string(name.c_str()));
    setItem(playlist, "Playlist ID", plist_new_uint(static_cast<std::uint64_t>(nextId())));
    setItem(playlist, "Playlist Persistent ID", plist_new_string(persistentId.c_str()));
    setItem(playlist, "All Items", plist_new_bool(1));
    plist_array_append_item(playlists(), playlist);
    if (auto saved = save(); !saved)
        return saved.error();
    return persistentId;
}

Result<void> StandInLibrary::addTrackToPlaylist(const std::string &trackId, const std::string &playlistId)
{
    const plist_t playlist = userPlaylistById(playlistId);
    if (!playlist)
        return noPlaylist(playlistId);
    const plist_t track = trackById(trackId);
    if (!track)
        return noTrack(trackId);
    appendItem(playlist, integerValue(dictItem(track, "Track ID")).value_or(0));
    return save();
}

Result<void> StandInLibrary::setRating(const std::string &trackId, const std::string &rating)
{
    const plist_t track = trackById(trackId);
    if (!track)
        return noTrack(trackId);
    const auto value = strictInteger(rating);
    if (!value || *value < 0 || *value > kHighestRating)
        return platform::makeError(Error::Code::Refused, "a rating is a whole number from 0 to 100", rating);
    setItem(track, "Rating", plist_new_uint(static_cast<std::uint64_t>(*value)));
    return save();
}

Result<void> StandInLibrary::setPlayedCount(const std::string &trackId, const std::string &count)
{
    const plist_t track = trackById(trackId);
    if (!track)
        return noTrack(trackId);
    const auto value = strictInteger(count);
    if (!value || *value < 0)
        return platform::makeError(Error::Code::Refused, "a played count is a whole number of 0 or more", count);
    setItem(track, "Play Count", plist_new_uint(static_cast<std::uint64_t>(*value)));
    return save();
}

Result<std::string> StandInLibrary::rating(const std::string &trackId) const
{
    const plist_t track = trackById(trackId);
    if (!track)
        return noTrack(trackId);
    return std::to_string(integerValue(dictItem(track, "Rating")).value_or(0));
}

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

Result<void> StandInLibrary::deleteTrack(const std::string &trackId)
{
    const plist_t track = trackById(trackId);
    if (!track)
        return noTrack(trackId);
    const std::int64_t id = integerValue(dictItem(track, "Track ID")).value_or(0);
    std::string key;
    forEachEntry(tracks(), [&](const std::string &k, plist_t value) {
        if (value == track)
            key = k;
        return key.empty();
    });
    plist_dict_remove_item(tracks(), key.c_str());
    const plist_t list = playlists();
    const std::uint32_t size = list ? plist_array_get_size(list) : 0;
    for (std::uint32_t i = 0; i < size; ++i)
        removeItems(plist_array_get_item(list, i), id);
    return save(); // the file itself stays where it lies
}

Result<void> StandInLibrary::deletePlaylist(const std::string &playlistId)
{
    const plist_t playlist = userPlaylistById(playlistId);
    if (!playlist)
        return noPlaylist(playlistId);
    plist_array_remove_item(playlists(), plist_array_get_item_index(playlist));
    return save();
}

Result<void> StandInLibrary::deleteAllTracksFromPlaylist(const std::string &playlistId)
{
    const plist_t playlist = userPlaylistById(playlistId);
    if (!playlist)
        return noPlaylist(playlistId);
    plist_dict_remove_item(playlist, "Playlist Items");
    return save();
}

} // namespace itunes_host
