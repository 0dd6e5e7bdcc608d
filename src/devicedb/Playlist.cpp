/*
 * Turns one "mhyp" chunk into a playlist in two stages. Read takes the fixed header fields, then
 * the data objects, then the items, from a body limited to the chunk. ResolveTracks runs later,
 * once the track list is filled, and builds the list of distinct tracks that Tracks and TrackCount
 * report; before that both are empty.
 */
#include "devicedb/Playlist.h"

#include "devicedb/DataObjects.h"
#include "devicedb/PlaylistItem.h"
#include "devicedb/Track.h"

#include <unordered_set>

namespace {
namespace mhyp {
// The last field read, SortField at 44, is four bytes wide, so 48 bytes just cover the fields Read
// takes.
constexpr std::int32_t RequiredHeaderSize = 48;
constexpr std::int32_t DefaultHeaderSize = 108;
constexpr std::size_t DataObjectCount = 12, ItemCount = 16, IsMaster = 20, TimeStamp = 24, Id = 28, Unk3 = 36,
                      StringObjectCount = 40, IsPodcast = 42, SortField = 44;
} // namespace mhyp
// The smallest item: its fixed header.
constexpr std::size_t MinimumItemSize = 36;
constexpr std::size_t MinimumDataObjectSize = 24;
// Data objects that carry smart-playlist rules.
constexpr std::int32_t SmartPlaylistData = 50, SmartPlaylistRules = 51;
} // namespace

Playlist::Playlist() : BaseDatabaseElement(mhyp::RequiredHeaderSize, "mhyp", mhyp::DefaultHeaderSize) {}

void Playlist::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    Chunk chunk = TakeChunk(stream, "mhyp", Frame::Sized);
    const platform::ByteView &h = chunk.header;
    const std::int32_t dataObjectCount = h.i32le(mhyp::DataObjectCount);
    const std::int32_t itemCount = h.i32le(mhyp::ItemCount);
    _isMaster = h.u8(mhyp::IsMaster);
    _timeStamp = h.i32le(mhyp::TimeStamp);
    _id = h.u64le(mhyp::Id);
    _unk3 = h.i32le(mhyp::Unk3);
    _stringObjectCount = static_cast<std::int16_t>(h.u16le(mhyp::StringObjectCount));
    _isPodcast = static_cast<std::int16_t>(h.u16le(mhyp::IsPodcast));
    _sortField = h.i32le(mhyp::SortField);

    // Worked example: 2 data objects and 10 items need at least 2 * 24 + 10 * 36 = 408 bytes here.
    // A negative count adds nothing to that sum, and the 64-bit arithmetic keeps large counts from
    // overflowing.
    DatabaseStream &body = chunk.body;
    // Both counts must fit before either loop runs.
    CheckedCount(body,
                 static_cast<std::int64_t>(std::max(dataObjectCount, 0)) * MinimumDataObjectSize +
                     static_cast<std::int64_t>(std::max(itemCount, 0)) * MinimumItemSize,
                 1, "playlist child byte");
    MHODFactory::ReadMHODs(device, body, dataObjectCount, _dataObjects);
    for (const auto &object : _dataObjects)
        if (object->Type() == SmartPlaylistData || object->Type() == SmartPlaylistRules)
            _isSmartPlaylist = true;
    // Items lie directly behind the data objects in the same body, so this must run after
    // ReadMHODs has consumed them.
    ReadCountedChildren(device, body, itemCount, MinimumItemSize, "playlist item", _playlistItems,
                        [] { return std::make_unique<PlaylistItem>(); });
}

std::string Playlist::Name() const
{
    if (const StringMHOD *title = GetChildByType(_dataObjects, 1))
        return title->Data();
    return IsMaster() ? "iPod" : "Unnamed";
}

void Playlist::ResolveTracks(const TrackList &tracks)
{
    // Seeded with the tracks already bound, which is why a second run appends nothing.
    std::unordered_set<const Track *> present;
    present.reserve(_bindingTrackList.size() + _playlistItems.size());
    for (const auto &track : _bindingTrackList)
        present.insert(track.get());
    for (const auto &item : _playlistItems) {
        // Must come before Track() is asked, since this call sets the link.
        item->ResolveTrack(tracks);
        const auto &track = item->Track();
        if (track && present.insert(track.get()).second)
            _bindingTrackList.push_back(track);
    }
}
