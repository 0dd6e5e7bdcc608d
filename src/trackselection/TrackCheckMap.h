#pragma once
// The check mark of every track of a device, keyed by the track object. Keys keep the device's
// track order, so the checked tracks come out in that order every time, and the count and the
// byte total of the checked tracks are kept as marks change, so the totals line costs nothing
// with a hundred thousand tracks. Entries are never removed. GUI thread only.

#include "devicedb/TrackList.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class Track;

class TrackCheckMap {
public:
    // Every track of the device becomes a key, unchecked, in the given order.
    explicit TrackCheckMap(const TrackArray &deviceTracks = {});

    std::size_t Count() const { return m_tracks.size(); }
    bool Contains(const Track *track) const { return m_index.contains(track); }
    // The track's mark; none for a track that is not a key.
    std::optional<bool> IsChecked(const Track *track) const;
    // Sets the mark of a key; a track that is not a key is left alone. True when it changed.
    bool Set(const Track *track, bool checked);
    // Every given track checked; one that is not yet a key is added after the others.
    void SetAsChecked(const TrackArray &tracks);
    // Every key, shown or not.
    void SetAll(bool checked);

    std::uint64_t CheckedCount() const { return m_checkedCount; }
    std::uint64_t CheckedBytes() const { return m_checkedBytes; }
    // The checked tracks in key order.
    TrackArray CheckedTracks() const;

private:
    std::size_t Add(const std::shared_ptr<Track> &track);
    void Mark(std::size_t at, bool checked);

    TrackArray m_tracks;
    std::vector<std::uint8_t> m_checked;
    std::unordered_map<const Track *, std::size_t> m_index;
    std::uint64_t m_checkedCount = 0;
    std::uint64_t m_checkedBytes = 0;
};
