#pragma once
// The stand-in's library: the whole property-list tree of the library file, held in memory while
// the handlers change it, as iTunes holds its own. save() writes it back, atomically and only
// over the file as it was read: when another program has written the file since, the file is
// read again and this library's changes are applied to what it holds now. Every key it does not
// know is kept as it was. Files are referenced where they lie. Not thread-safe: StandInHost
// serialises calls.

#include "itunes/PropertyList.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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

    // Writes the changes made since the last write (or the new library), keeping the file's
    // permission bits. On failure the file stays as it was and the changes stay here for the
    // next save.
    platform::Result<void> save();
    bool hasUnsavedChanges() const { return !m_changes.empty(); }
    // Another program wrote the file since it was read here, and nothing here waits to be
    // written: the library should be read again before it is used.
    bool isStale() const;

    const platform::FolderItem &file() const { return m_file; }

    // The file's identity and last modification: any write by another program changes it.
    struct FileStamp {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t seconds = 0, nanoseconds = 0;
        friend bool operator==(const FileStamp &, const FileStamp &) = default;
    };

private:
    // One change a handler made, kept until it is written so that it can be applied again to
    // the file another program wrote meanwhile. The texts are what the handler was given or
    // answered; an import keeps the new track as it was made.
    struct Change {
        enum class Kind {
            Import,
            CreatePlaylist,
            AddToPlaylist,
            SetRating,
            SetPlayedCount,
            DeleteTrack,
            DeletePlaylist,
            EmptyPlaylist
        } kind;
        std::string first, second;
        std::optional<itunes::PropertyList> track;
    };

    StandInLibrary() = default;
    platform::Result<void> read();
    platform::Result<void> reload();
    void buildIndexes();
    platform::Result<void> apply(const Change &change);
    platform::Result<void> record(Change change);
    // Writes once; Exists when another program wrote the file in between.
    platform::Result<void> writeOnce();
    std::optional<FileStamp> currentStamp() const;

    plist_t tracks() const;
    plist_t playlists() const;
    plist_t trackById(const std::string &persistentId) const;
    plist_t userPlaylistById(const std::string &persistentId) const;
    std::string newPersistentIdUnused() const;
    void insertTrack(plist_t track, const std::string &persistentId, const std::string &location);

    platform::FolderItem m_file;
    platform::FolderItem m_musicFolder;
    itunes::PropertyList m_root;
    std::optional<FileStamp> m_stamp; // the file as last read or written here; none: no file
    std::vector<Change> m_changes;    // made since the last write

    // Lookups over the tree, so that a handler costs the same in a library of 100 000 tracks
    // as in an empty one. Persistent IDs are keyed in lower case (iTunes compares them so).
    std::unordered_map<std::string, plist_t> m_tracksById;
    std::unordered_map<std::string, std::string> m_idByLocation;
    std::unordered_map<std::string, plist_t> m_userPlaylistsById;
    // A track this library imported that another program had added meanwhile: our persistent
    // ID, as the caller holds it, names theirs.
    std::unordered_map<std::string, std::string> m_sameTrackAs;
    std::vector<plist_t> m_masters;
    std::int64_t m_highestId = 0; // of every Track ID and Playlist ID
};

} // namespace itunes_host
