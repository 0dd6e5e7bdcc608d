/*
 * Searches a track list by database id, stopping at the first match.
 */
#include "copy/iPodFileExporterHelper.h"

#include "devicedb/Track.h"

#include <algorithm>

namespace iPodFileExporterHelper {

bool Contains(const TrackArray &tracks, const Track &track)
{
    // Null entries never match; an empty list gives false.
    return std::any_of(tracks.begin(), tracks.end(),
                       [&](const std::shared_ptr<Track> &t) { return t && t->Id() == track.Id(); });
}

} // namespace iPodFileExporterHelper
