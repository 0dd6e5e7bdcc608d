/*
 * Sums the lengths and sizes of tracks, words such totals for display, and picks the playlists
 * that share tracks with a given set. SumTracks produces the raw sums that ShownTotalsText
 * formats, with DisplayTime wording the length. ReturnPlaylistsToCopy works apart from these and
 * matches tracks by pointer, not by content.
 */
#include "trackselection/TrackTotals.h"

#include "core/FileSize.h"
#include "devicedb/Playlist.h"
#include "devicedb/Track.h"

#include <unordered_set>

namespace trackselection {

std::string DisplayTime(std::uint64_t seconds)
{
    // Each division drops its remainder: 90000 seconds give 1500 minutes, 25 hours and 1 day, so
    // the text is "1 day".
    const std::uint64_t minutes = seconds / 60;
    const std::uint64_t hours = minutes / 60;
    const std::uint64_t days = hours / 24;
    const auto text = [](std::uint64_t n, const char *unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (days >= 1)
        return text(days, "day");
    if (hours >= 1)
        return text(hours, "hour");
    if (minutes >= 1)
        return text(minutes, "minute");
    return text(seconds, "second");
}

ShownTotals SumTracks(const TrackArray &tracks)
{
    ShownTotals totals;
    totals.count = tracks.size();
    for (const auto &track : tracks) {
        totals.milliseconds += track->Length().Milliseconds();
        totals.bytes += track->FileSize().ByteCount();
    }
    return totals;
}

std::string ShownTotalsText(const ShownTotals &totals)
{
    return std::to_string(totals.count) + " files, " + DisplayTime(totals.milliseconds / 1000) + ", " +
           core::FileSize::DisplayFileSize(totals.bytes);
}

std::string SelectedTotalsText(std::uint64_t count, std::uint64_t bytes)
{
    return std::to_string(count) + " files selected to copy or import containing " +
           core::FileSize::DisplayFileSize(bytes);
}

PlaylistArray ReturnPlaylistsToCopy(const PlaylistArray &playlists, const TrackArray &tracks)
{
    PlaylistArray chosen;
    if (tracks.empty())
        return chosen;
    // The set replaces a scan of all the given tracks for every playlist entry with one hash
    // lookup.
    std::unordered_set<const Track *> wanted;
    wanted.reserve(tracks.size());
    for (const auto &track : tracks)
        wanted.insert(track.get());
    for (const auto &playlist : playlists) {
        if (playlist->IsPodcastPlaylist())
            continue;
        for (const auto &track : playlist->Tracks()) {
            if (wanted.contains(track.get())) {
                chosen.push_back(playlist);
                // One match is enough; going on would add the playlist again for each further
                // match.
                break;
            }
        }
    }
    return chosen;
}

} // namespace trackselection
