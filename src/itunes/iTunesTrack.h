#pragma once
// One track of the host's iTunes library, read from its dictionary in the library text. Filled
// by one thread; once its library is built it is only read, so any thread may read it. The
// lazily resolved file reference is safe to ask from several threads at once.

#include "itunes/LibraryScan.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace itunes {

class iTunesPlaylist;

// A read-only memory mapping of a whole file; unmapped when destroyed.
class FileMapping {
public:
    static platform::Result<std::unique_ptr<FileMapping>> open(const platform::FolderItem &file);
    ~FileMapping();
    FileMapping(const FileMapping &) = delete;
    FileMapping &operator=(const FileMapping &) = delete;

    std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t *>(m_address), m_size}; }

private:
    FileMapping() = default;
    void *m_address = nullptr;
    std::size_t m_size = 0;
};

class iTunesTrack {
public:
    std::string Name;
    std::string Album;
    std::string Genre;
    // Bytes. 64-bit: a film of 2 GiB or more is an ordinary library entry.
    std::int64_t Size = 0;
    // No key fills these four; they stay empty, as the library object has always offered them.
    std::string TrackCount;
    std::string Year;
    std::string PlayCount;
    std::string Location; // the file's URL, XML entities decoded, percent escapes kept
    std::string Kind;
    std::int32_t TotalTime = 0; // milliseconds
    std::string Artist;
    std::int32_t TrackID = 0;
    std::string Composer;
    std::string PersistentID;
    std::int32_t Rating = 0;
    // The playlists that list this track, in the order of the library's playlists; filled
    // when the library reads tracks and playlists together. Weak: the playlists hold their
    // tracks, not the other way round.
    std::vector<std::weak_ptr<const iTunesPlaylist>> Playlists;
    std::int32_t BitRate = 0;

    // Fills this track from the text of one entry of the library's Tracks dictionary.
    std::optional<ParseError> Parse(std::string_view data);

    // The track's file from Location, resolved on first use and then kept; null when the
    // location is no local file URL.
    const platform::FolderItem &FolderItem() const;
    // The file's whole content, read anew on each call.
    platform::Result<std::vector<std::uint8_t>> FolderItemElfData() const;
    // A read-only mapping of the file, made on first use and kept until closed; null when
    // the file cannot be mapped. Not for concurrent use.
    const FileMapping *FileMappingMBS();
    void CloseFileMappingMBS();

private:
    mutable std::once_flag m_folderItemOnce;
    mutable platform::FolderItem mFolderItem;
    std::unique_ptr<FileMapping> mFilemappingMBS;
};

} // namespace itunes
