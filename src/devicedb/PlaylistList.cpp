/*
 * Reads the "mhlp" header and the playlists behind it, and passes the later resolve step on to
 * each of them. The container adds no header of its own and only holds the list it reads.
 */
#include "devicedb/PlaylistList.h"

#include "devicedb/Playlist.h"

namespace {
constexpr std::int32_t MhlpRequiredHeaderSize = 12;
// The smallest playlist chunk: its fixed header.
constexpr std::size_t MinimumPlaylistSize = 48;
} // namespace

PlaylistList::PlaylistList() : BaseDatabaseElement(MhlpRequiredHeaderSize, "") {}

void PlaylistList::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    Chunk chunk = TakeChunk(stream, "mhlp", Frame::Counted);
    // The word at offset 8 is the number of playlists, which follow in the section's stream and
    // not in a chunk body.
    _dataObjectCount = chunk.header.i32le(8);
    ReadCountedChildren(device, stream, _dataObjectCount, MinimumPlaylistSize, "playlist", _childSections,
                        [] { return std::make_shared<Playlist>(); });
}

void PlaylistList::ResolveTracks(const TrackList &tracks)
{
    for (const auto &playlist : _childSections)
        playlist->ResolveTracks(tracks);
}

std::shared_ptr<Playlist> PlaylistList::GetMasterPlaylist() const
{
    for (const auto &playlist : _childSections)
        if (playlist->IsMaster())
            return playlist;
    return nullptr;
}

void PlaylistListContainer::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    // Assigned before reading, so the container keeps the playlists read so far if Read throws.
    _childSection = std::make_shared<PlaylistList>();
    _childSection->Read(device, stream);
}
