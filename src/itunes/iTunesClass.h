#pragma once
// The program's reader of the host's iTunes library file. At start-up it is opened with the
// header alone, which reads only the first bytes of the file; the header's ApplicationVersion
// is what the version check compares. Built on one thread, then only read; any thread may
// read a finished object. open() hands the caller sole ownership.

#include "itunes/iTunesSpecialFolder.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace itunes {

class iTunesClass {
public:
    // Locates the library (iTunesSpecialFolder::MusicLibrary) and reads the parts asked for.
    // NotFound: there is no library, an ordinary state. Damaged: the file is neither in
    // iTunes' layout nor a property list. A key scan that fails is no error: the object comes
    // back with lasterrorcode set and the values read before the failure.
    static platform::Result<std::unique_ptr<iTunesClass>> open(bool readHeader, bool readTracks, bool readPlaylists,
                                                               const iTunesFolders &folders = iTunesFolders::system());
    static platform::Result<std::unique_ptr<iTunesClass>> openFile(const platform::FolderItem &library,
                                                                   bool readHeader, bool readTracks,
                                                                   bool readPlaylists);

    // Reads a library already in memory as a full read of a file would: header, tracks and
    // playlists, or the property-list road. The result names no library file.
    static platform::Result<std::unique_ptr<iTunesClass>> fromBytes(std::vector<std::uint8_t> bytes);

    // The process-wide fully read library, read again whenever the file's digest differs
    // from the one it was read with. Safe from any thread.
    static platform::Result<std::shared_ptr<const iTunesClass>> NewInstance(
        const iTunesFolders &folders = iTunesFolders::system());

    // Empty, or "Header Parse Error", "Tracks Parse Error", "Playlist Parse Error".
    std::string lasterrorcode;
    std::int32_t MajorVersion = 0;
    std::int32_t MinorVersion = 0;
    std::string ApplicationVersion;   // as written in the file: no trimming, no entity decoding
    std::string MusicFolder;          // the header's "file://" URL text
    std::string LibraryPersistentID;

    iTunesClass(const iTunesClass &) = delete;
    iTunesClass &operator=(const iTunesClass &) = delete;

    const platform::FolderItem &libraryFile() const { return m_file; }
    // True when the file was not in iTunes' own layout and was read as a property list.
    bool readAsPropertyList() const { return m_readAsPropertyList; }
    // The tracks and playlists sections of a full read (empty after a header-only read or
    // when the layout has no such section).
    std::string_view tracksSection() const { return m_tracks; }
    std::string_view playlistsSection() const { return m_playlists; }

private:
    iTunesClass() = default;
    platform::Result<void> readHeaderOnly();
    platform::Result<void> readWhole(bool readHeader);
    platform::Result<void> readText(std::vector<std::uint8_t> bytes, bool readHeader);
    platform::Result<void> readAsPropertyList(const std::vector<std::uint8_t> &bytes);
    void scanHeader(std::string_view header);

    platform::FolderItem m_file;
    bool m_readAsPropertyList = false;
    std::string m_text;  // the whole file, kept only by a full read
    std::string_view m_tracks;
    std::string_view m_playlists;
};

} // namespace itunes
