#pragma once
// The stand-in's library: the whole property-list tree of the library file, changed in place
// and written back atomically after each change. Every key it does not know is kept as it
// was. Files are referenced where they lie. Not thread-safe: StandInHost serialises calls.

#include "itunes/PropertyList.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <cstdint>
#include <string>

namespace itunes_host {

class StandInLibrary {
public:
    // Reads the file, or starts a new library when there is none. A file that is no
    // property-list dictionary is an error and is left alone.
    static platform::Result<StandInLibrary> open(const platform::FolderItem &file,
                                                 const platform::FolderItem &musicFolder);
    // Writes the library when it does not exist yet (iTunes makes its library at first start).
    platform::Result<void> createIfMissing();

    platform::Result<std::string> importTrack(const std::string &path);
    platform::Result<std::string> createPlaylist(const std::string &name);
    platform::Result<void> addTrackToPlaylist(const std::string &trackId, const std::string &playlistId);
    platform::Result<void> setRating(const std::string &trackId, const std::string &rating);
    platform::Result<void> setPlayedCount(const std::string &trackId, const std::string &count);
    platform::Result<std::string> rating(const std::string &trackId) const;
    platform::Result<std::string> filePath(const std::string &trackId) const;
    platform::Result<void> reveal(const std::string &trackId) const;
    platform::Result<void> deleteTrack(const std::string &trackId);
    platform::Result<void> deletePlaylist(const std::string &playlistId);
    platform::Result<void> deleteAllTracksFromPlaylist(const std::string &playlistId);

    const platform::FolderItem &file() const { return m_file; }

private:
    StandInLibrary() = default;
    platform::Result<void> save();
    plist_t tracks() const;
    plist_t playlists() const;
    plist_t trackById(const std::string &persistentId) const;
    plist_t userPlaylistById(const std::string &persistentId) const;
    std::int64_t nextId() const;

    platform::FolderItem m_file;
    itunes::PropertyList m_root;
    bool m_exists = false;
};

} // namespace itunes_host
