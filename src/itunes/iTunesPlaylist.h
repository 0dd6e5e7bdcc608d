#pragma once
// One playlist of the host's iTunes library, read from its dictionary in the library text,
// and the list of all of them found by Playlist ID. Filled by one thread, then only read.

#include "itunes/LibraryScan.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace itunes {

class iTunesTrack;

struct iTunesPlaylistTrack {
    std::int32_t TrackID = 0;
};

class iTunesPlaylist {
public:
    // The kinds a playlist can be; the member Type holds one.
    enum class PlaylistType : std::int32_t {
        Regular = 0,
        Music = 1,
        Movies = 2,
        TVShows = 3,
        Podcasts = 4,
        Audiobooks = 5,
        PurchasedMusic = 6,
        PartyShuffle = 7,
        iTunesU = 8,
        Folder = 9,
    };

    std::string Name; // XML entities decoded, as every other text of the library
    bool Master = false;
    std::string PlaylistPersistentID; // a playlist without one is not kept
    bool AllItems = false;            // no key sets it
    // One element per "Track ID" key of the playlist's text, in text order.
    std::vector<iTunesPlaylistTrack> PlaylistTracks;
    std::int32_t PlaylistID = 0;
    // The last flag key ("Music", "Folder" …) whose value is true; Regular when none is.
    PlaylistType Type = PlaylistType::Regular;
    std::string ParentPersistentID;
    bool Smart = false; // the dictionary has "Smart Info"
    std::int32_t DistinguishedKind = -1;
    // The library tracks of PlaylistTracks, filled when the library reads tracks and
    // playlists together.
    std::vector<std::shared_ptr<iTunesTrack>> Tracks;

    std::optional<ParseError> Parse(std::string_view data);
};

class iTunesPlaylistList {
public:
    std::vector<std::shared_ptr<iTunesPlaylist>> Playlists;

    // Reads the playlists section of the library text. The first playlist whose scan fails
    // ends the read; the playlists before it stay.
    std::optional<ParseError> Parse(std::string_view data);
    // nullptr when no playlist has that id; a later playlist with an equal id hides the earlier.
    std::shared_ptr<iTunesPlaylist> GetPlaylist(std::int32_t playlistID) const;
    void Add(std::shared_ptr<iTunesPlaylist> playlist);

private:
    std::unordered_map<std::int32_t, std::shared_ptr<iTunesPlaylist>> PlaylistsDictionary;
};

} // namespace itunes
