/*
 * Picks the track list's music query for kMusicTag, its media-type query otherwise.
 */
#include "trackselection/MediaKind.h"

namespace trackselection {

TrackArray TracksOfKind(const TrackList &tracks, std::int32_t tag)
{
    return tag == kMusicTag ? tracks.ReturnAllTracksForMusic() : tracks.ReturnAllTracksByMediaType(tag);
}

} // namespace trackselection
