#pragma once
// Whether a list of tracks holds a track with the same database id (not the same object).

#include "devicedb/TrackList.h"

namespace iPodFileExporterHelper {

bool Contains(const TrackArray &tracks, const Track &track);

} // namespace iPodFileExporterHelper
