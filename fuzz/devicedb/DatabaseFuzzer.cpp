// Parses arbitrary bytes as a device database: the first byte picks the plain or the compressed
// form, the rest is the file. Any outcome but a crash, a hang or a sanitizer report is fine; a
// successful read must hold only tracks and playlists that resolve to themselves.

#include "devicedb/MusicDatabase.h"
#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool compressed = (data[0] & 1) != 0;
    const auto bytes = std::as_bytes(std::span(data + 1, size - 1));
    auto database = MusicDatabase::FromBytes(bytes, compressed);
    if (!database)
        return 0;
    for (const auto &track : database.value()->TracksList->ReturnAllTracks()) {
        (void)track->Title();
        (void)track->FilePath();
    }
    for (const auto &playlist : database.value()->PlaylistsList->Playlists())
        for (const auto &track : playlist->Tracks())
            if (!database.value()->TracksList->FindById(track->Id()))
                std::abort();
    return 0;
}
