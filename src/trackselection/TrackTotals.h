#pragma once
// The texts of the advanced page's two totals lines, the playing time in its largest unit, and
// the playlists a copy rebuilds for a set of tracks. Stateless; safe from any thread.

#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"

#include <cstdint>
#include <string>

namespace trackselection {

// Only the largest whole unit: "0 seconds", "1 second", "59 minutes", "1 hour", "2 days".
std::string DisplayTime(std::uint64_t seconds);

struct ShownTotals {
    std::uint64_t count = 0;
    std::uint64_t milliseconds = 0;
    std::uint64_t bytes = 0;
};
// Sums over the tracks in 64 bits: length in milliseconds (cut to whole seconds only once, for
// the text, so that twenty 0.9-second tracks make 18 seconds and not none), size in bytes.
ShownTotals SumTracks(const TrackArray &tracks);
// "3 files, 2 hours, 1.5 GB" (the word stays "files" for one track).
std::string ShownTotalsText(const ShownTotals &totals);
// "3 files selected to copy or import containing 1.5 GB".
std::string SelectedTotalsText(std::uint64_t count, std::uint64_t bytes);

// In database order, every playlist that is not a podcast playlist and holds at least one of the
// tracks (the same track object); the master playlist is among them when it holds one. Empty when
// tracks is.
PlaylistArray ReturnPlaylistsToCopy(const PlaylistArray &playlists, const TrackArray &tracks);

} // namespace trackselection
