/*
 * Reads the "mhlt" header and its tracks, then builds a map from track id to list position.
 * FindById uses that map to link playlist items, while the media-type queries walk the list and
 * return new arrays that share the tracks.
 */
#include "devicedb/TrackList.h"

#include "devicedb/Track.h"

namespace {
constexpr std::int32_t MhltRequiredHeaderSize = 12;
// The smallest track chunk a device writes: the oldest, shortest header.
constexpr std::size_t MinimumTrackSize = Track::MinimumHeaderSize;
} // namespace

TrackList::TrackList() : BaseDatabaseElement(MhltRequiredHeaderSize, "") {}

void TrackList::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    Chunk chunk = TakeChunk(stream, "mhlt", Frame::Counted);
    _trackCount = chunk.header.i32le(8);
    try {
        ReadCountedChildren(device, stream, _trackCount, MinimumTrackSize, "track", _childSections,
                            [] { return std::make_shared<Track>(); });
    } catch (...) {
        // The tracks read before the failure stay in the list, so they are indexed too before the
        // error goes on to the caller.
        Index();
        throw;
    }
    Index();
}

// Stores positions in _childSections, so the list must not be reordered or shortened afterwards.
void TrackList::Index()
{
    _byId.reserve(_childSections.size());
    // emplace keeps the first track of an id, as a search from the start would find it.
    for (std::size_t i = 0; i < _childSections.size(); ++i)
        _byId.emplace(_childSections[i]->Id(), i);
}

std::shared_ptr<Track> TrackList::FindById(std::int32_t id) const
{
    const auto found = _byId.find(id);
    return found == _byId.end() ? nullptr : _childSections[found->second];
}

TrackArray TrackList::ReturnAllTracksByMediaType(std::int32_t mask) const
{
    // A mask of 6 takes a track of type 6 or 7 but not one of type 2 or 4.
    TrackArray out;
    for (const auto &track : _childSections)
        if ((static_cast<std::int64_t>(track->MediaType()) & mask) == mask)
            out.push_back(track);
    return out;
}

TrackArray TrackList::ReturnAllTracksForMusic() const
{
    TrackArray out;
    for (const auto &track : _childSections) {
        // Movie, TV show and audio book are compared as whole values, podcast as a bit. Type 6 is
        // left out for its podcast bit, while 10 (2 + 8) equals none of the values and stays in.
        const std::int32_t type = track->MediaType();
        if (type != GlobalEnums::MediaMovie && type != GlobalEnums::MediaTVShow && !track->IsPodcast() &&
            type != GlobalEnums::MediaAudiobook)
            out.push_back(track);
    }
    return out;
}

TrackListContainer::TrackListContainer(const ListContainerHeader &) : BaseDatabaseElement(0, "") {}

void TrackListContainer::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    _childSection = std::make_shared<TrackList>();
    _childSection->Read(device, stream);
}
