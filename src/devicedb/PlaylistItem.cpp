/*
 * Reads one "mhip" chunk, whose header carries a track id rather than the track itself. Read
 * stores the id, and ResolveTrack later turns it into a shared pointer through the track list's
 * index, so the list has to be read first.
 */
#include "devicedb/PlaylistItem.h"

#include "devicedb/DataObjects.h"
#include "devicedb/TrackList.h"

namespace {
namespace mhip {
// PodcastGroupParent at 32 is the last field read and ends at byte 36.
constexpr std::int32_t RequiredHeaderSize = 36;
constexpr std::int32_t DefaultHeaderSize = 76;
constexpr std::size_t DataObjectCount = 12, PodcastGroupingFlag = 16, GroupId = 20, TrackId = 24, TimeStamp = 28,
                      PodcastGroupParent = 32;
} // namespace mhip
} // namespace

PlaylistItem::PlaylistItem() : BaseDatabaseElement(mhip::RequiredHeaderSize, "mhip", mhip::DefaultHeaderSize) {}

void PlaylistItem::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    Chunk chunk = TakeChunk(stream, "mhip", Frame::Sized);
    const platform::ByteView &h = chunk.header;
    _dataObjectCount = h.i32le(mhip::DataObjectCount);
    _podcastGroupingFlag = h.i32le(mhip::PodcastGroupingFlag);
    _groupId = h.i32le(mhip::GroupId);
    _trackId = h.i32le(mhip::TrackId);
    _timeStamp = h.i32le(mhip::TimeStamp);
    _podcastGroupParent = h.i32le(mhip::PodcastGroupParent);
    MHODFactory::ReadMHODs(device, chunk.body, _dataObjectCount, _childSections);
}

void PlaylistItem::ResolveTrack(const TrackList &tracks)
{
    // Overwrites the earlier link, so resolving against a list without this id sets it back to
    // null.
    _track = tracks.FindById(_trackId);
}
