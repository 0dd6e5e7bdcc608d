#pragma once
// The program's reader of the host's iTunes library file. At start-up it is opened with the
// header alone, which reads only the first bytes of the file; the header's ApplicationVersion
// is what the version check compares. Built on one thread, then only read; any thread may
// read a finished object. open() hands the caller sole ownership.

#include "itunes/iTunesPlaylist.h"
#include "itunes/iTunesSpecialFolder.h"
#include "itunes/iTunesTrackList.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <array>
#include <cstdint>
#include <functional>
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
    static platform::Result<std::unique_ptr<iTunesClass>> openFile(const platform::FolderItem &library, bool readHeader,
                                                                   bool readTracks, bool readPlaylists);

    // Reads a library already in memory as a full read of a file would: header, tracks and
    // playlists, or the property-list road. The result names no library file.
    static platform::Result<std::unique_ptr<iTunesClass>> fromBytes(std::vector<std::uint8_t> bytes);

    // The process-wide fully read library, read again whenever the file's digest differs
    // from the one it was read with. Safe from any thread.
    static platform::Result<std::shared_ptr<const iTunesClass>>
    NewInstance(const iTunesFolders &folders = iTunesFolders::system());

    // Empty, or "Header Parse Error", "Tracks Parse Error", "Playlist Parse Error".
    std::string lasterrorcode;
    std::int32_t MajorVersion = 0;
    std::int32_t MinorVersion = 0;
    std::string ApplicationVersion; // as written in the file: no trimming, no entity decoding
    std::string MusicFolder;        // the header's "file://" URL text
    std::string LibraryPersistentID;

    iTunesClass(const iTunesClass &) = delete;
    iTunesClass &operator=(const iTunesClass &) = delete;

    // The library's tracks and playlists in library order; empty unless they were read.
    const std::vector<std::shared_ptr<iTunesTrack>> &Tracks() const { return mTracks.Tracks; }
    const std::vector<std::shared_ptr<iTunesPlaylist>> &Playlists() const { return mPlaylists.Playlists; }
    std::shared_ptr<iTunesTrack> GetTrackByID(std::int32_t id) const { return mTracks.GetTrackById(id); }
    std::shared_ptr<iTunesTrack> GetTrackByPersistentId(std::string_view id) const
    {
        return mTracks.GetTrackByPersistentId(id);
    }
    // nullptr for an index outside the track list.
    std::shared_ptr<iTunesTrack> GetTrackByIndex(std::size_t index) const
    {
        return index < mTracks.Tracks.size() ? mTracks.Tracks[index] : nullptr;
    }
    std::shared_ptr<iTunesPlaylist> GetPlaylistsByID(std::int32_t id) const { return mPlaylists.GetPlaylist(id); }

    // iTunes' automatic-synchronisation preference, read from and written to its preferences
    // file (binary or XML, through libplist). Reading: false when there is no preferences file
    // or no such entry. Writing changes the one flag only where this library's iTunes version
    // keeps it and the stored block has the expected length and one of the flag's two known
    // states; anything else leaves the file untouched and says why. The write is atomic.
    platform::Result<bool> AutoSync(const iTunesFolders &folders = iTunesFolders::system()) const;
    platform::Result<void> setAutoSync(bool value, const iTunesFolders &folders = iTunesFolders::system()) const;

    // Duplicate finder: groups of tracks (two or more each, each track in at most one group)
    // that hold the same recording. Tracks are first grouped by whole seconds of length; within
    // a group, pairs are compared by three samples of their files when the library describes
    // both alike, else by audio fingerprint. A track whose file is missing or cannot be decoded
    // is nobody's duplicate. status, when given, hears "Comparing X and Y" per pair. Any thread.
    using StatusFn = std::function<void(const std::string &)>;
    std::vector<iTunesTrackList> DuplicateTracks(const StatusFn &status = {}) const;
    static std::vector<iTunesTrackList>
    FindSimilarTracksBasedOnTime(const std::vector<std::shared_ptr<iTunesTrack>> &tracks);
    static std::vector<iTunesTrackList>
    FindDuplicateTracksBasedOnFile(const std::vector<std::shared_ptr<iTunesTrack>> &tracks,
                                   const StatusFn &status = {});
    static bool FolderItemsExact(const iTunesTrack &a, const iTunesTrack &b, const StatusFn &status = {});

    // The fingerprint: 9 rows (excerpts around the middle of the track, earliest first) of 25
    // frequency bands; rows 0-7 hold 0 or 1, row 8 the raw band sums of the last excerpt.
    using Fingerprint = std::array<std::array<double, 25>, 9>;
    static platform::Result<Fingerprint> LoadSongAndSumFrequencyBands(const iTunesTrack &track);
    // Half a second of the track from startSeconds as a RIFF/WAVE image: 32 kHz, 16-bit,
    // two channels. Time before the track's start is silence; past its end the excerpt is
    // shorter. An error when the file is missing or cannot be decoded.
    static platform::Result<std::vector<std::uint8_t>> ReturnStandardSoundData(const iTunesTrack &track,
                                                                               double startSeconds);

    const platform::FolderItem &libraryFile() const { return m_file; }
    // True when the file was not in iTunes' own layout and was read as a property list (its
    // tracks and playlists too, when asked for).
    bool readAsPropertyList() const { return m_readAsPropertyList; }
    // The tracks and playlists sections of a full read (empty after a header-only read or
    // when the layout has no such section).
    std::string_view tracksSection() const { return m_tracks; }
    std::string_view playlistsSection() const { return m_playlists; }

private:
    iTunesClass() = default;
    platform::Result<void> readHeaderOnly();
    platform::Result<void> readWhole(bool readHeader, bool readTracks, bool readPlaylists);
    platform::Result<void> readText(std::vector<std::uint8_t> bytes, bool readHeader, bool readTracks,
                                    bool readPlaylists);
    void linkPlaylists();
    platform::Result<void> readAsPropertyList(const std::vector<std::uint8_t> &bytes, bool readHeader = true,
                                              bool readTracks = false, bool readPlaylists = false);
    void readListsFromPropertyList(void *root, bool readTracks, bool readPlaylists);
    void scanHeader(std::string_view header);

    platform::FolderItem m_file;
    bool m_readAsPropertyList = false;
    std::string m_text; // the whole file, kept only by a full read
    std::string_view m_tracks;
    std::string_view m_playlists;
    iTunesTrackList mTracks;
    iTunesPlaylistList mPlaylists;
};

} // namespace itunes
