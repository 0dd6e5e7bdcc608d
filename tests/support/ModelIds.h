#pragma once
// What a test compares of device tracks and playlists: their ids and names, in order.

#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"

#include <string>
#include <vector>

namespace support {

inline std::vector<int> ids(const TrackArray &tracks)
{
    std::vector<int> out;
    for (const auto &t : tracks)
        out.push_back(t->Id());
    return out;
}

inline std::vector<std::string> names(const PlaylistArray &playlists)
{
    std::vector<std::string> out;
    for (const auto &p : playlists)
        out.push_back(p->Name());
    return out;
}

} // namespace support
