/*
 * Keeps marks in a vector parallel to the tracks, with a hash index from track pointer to
 * position. Set, SetAsChecked and SetAll change marks through Mark, which keeps the count and byte
 * total in step. Since entries stay where they were added, a position taken from the index remains
 * valid.
 */
#include "trackselection/TrackCheckMap.h"

#include "devicedb/Track.h"

TrackCheckMap::TrackCheckMap(const TrackArray &deviceTracks)
{
    m_tracks.reserve(deviceTracks.size());
    m_checked.reserve(deviceTracks.size());
    m_index.reserve(deviceTracks.size());
    for (const auto &track : deviceTracks)
        Add(track);
}

std::size_t TrackCheckMap::Add(const std::shared_ptr<Track> &track)
{
    // try_emplace leaves an existing entry alone, so a repeated track keeps its first position and
    // its mark.
    const auto [it, added] = m_index.try_emplace(track.get(), m_tracks.size());
    if (added) {
        m_tracks.push_back(track);
        m_checked.push_back(0);
    }
    return it->second;
}

std::optional<bool> TrackCheckMap::IsChecked(const Track *track) const
{
    const auto it = m_index.find(track);
    if (it == m_index.end())
        return std::nullopt;
    return m_checked[it->second] != 0;
}

void TrackCheckMap::Mark(std::size_t at, bool checked)
{
    // Without this check, marking a checked track again would count its bytes twice.
    if ((m_checked[at] != 0) == checked)
        return;
    m_checked[at] = checked ? 1 : 0;
    // The total only balances if a track's size is the same at unchecking as it was at checking.
    const std::uint64_t bytes = m_tracks[at]->FileSize().ByteCount();
    if (checked) {
        ++m_checkedCount;
        m_checkedBytes += bytes;
    } else {
        --m_checkedCount;
        m_checkedBytes -= bytes;
    }
}

bool TrackCheckMap::Set(const Track *track, bool checked)
{
    const auto it = m_index.find(track);
    if (it == m_index.end() || (m_checked[it->second] != 0) == checked)
        return false;
    Mark(it->second, checked);
    return true;
}

void TrackCheckMap::SetAsChecked(const TrackArray &tracks)
{
    for (const auto &track : tracks) {
        if (track)
            Mark(Add(track), true);
    }
}

void TrackCheckMap::SetAll(bool checked)
{
    for (std::size_t i = 0; i < m_tracks.size(); ++i)
        Mark(i, checked);
}

TrackArray TrackCheckMap::CheckedTracks() const
{
    TrackArray checked;
    checked.reserve(m_checkedCount);
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        if (m_checked[i] != 0)
            checked.push_back(m_tracks[i]);
    }
    return checked;
}
