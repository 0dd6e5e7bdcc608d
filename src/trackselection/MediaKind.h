#pragma once
// The kinds of media a device's library is listed by, in the order both copy pages show them:
// the easy page counts each kind, the advanced page lists each as a source-list entry whose tag
// is the kind's number. One table, so the two pages cannot drift apart. Constant data and a
// stateless filter; safe from any thread.

#include "devicedb/GlobalEnums.h"
#include "devicedb/TrackList.h"

#include <array>
#include <cstdint>

namespace trackselection {

struct MediaKind {
    const char *entryName; // the advanced page's source-list entry
    const char *countName; // the easy page's line: the count, a space, then this
    const char *icon;      // the entry's picture, by its name in controls/Icons.h
    std::int32_t tag;      // media-type bits, or kMusicTag
};

// Music has no bit of its own: it is every track that no other kind claims.
inline constexpr std::int32_t kMusicTag = 1;

inline constexpr std::array<MediaKind, 5> kMediaKinds{{
    {"Music", "Music Files", "music", kMusicTag},
    {"Movies", "Movies", "movies", GlobalEnums::MediaMovie},
    {"TV Shows", "TV Shows", "tvshows", GlobalEnums::MediaTVShow},
    {"Podcasts", "Podcasts", "podcasts", GlobalEnums::MediaPodcast},
    {"Books", "Audio Books", "books", GlobalEnums::MediaAudiobook},
}};

// The tracks of one kind, in list order: for kMusicTag the music, for any other tag the tracks
// that have every bit of it.
TrackArray TracksOfKind(const TrackList &tracks, std::int32_t tag);

} // namespace trackselection
