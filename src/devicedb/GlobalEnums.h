#pragma once
// The enumerations of the device music database: section types of the "mhsd" chunks and the
// media-type bits of a track. Values are the ones devices write.

#include <cstdint>

namespace GlobalEnums {

enum class MHSDSectionType : std::int32_t {
    TrackListSection = 1,
    PlaylistListSection = 2,
    PlaylistListV2Section = 3,
    AlbumListSection = 4,
};

// Media-type bits at offset 208 of a track chunk. Podcasts are tested as a bit, the others as
// whole values (see TrackList::ReturnAllTracksForMusic).
enum MediaType : std::int32_t {
    MediaMovie = 2,
    MediaPodcast = 4,
    MediaAudiobook = 8,
    MediaTVShow = 64,
};

enum class PixelFormat : std::int32_t { Unknown = 0 };

} // namespace GlobalEnums
