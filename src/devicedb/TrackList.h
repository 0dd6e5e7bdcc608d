#pragma once
// Every track of the device in database order: the reader of the "mhlt" chunk and its tracks,
// and the section body (TrackListContainer) that holds it. Filled once on the parsing thread,
// then only read; FindById is answered from an index built once the list is read.

#include "devicedb/BaseDatabaseElement.h"

#include <memory>
#include <unordered_map>
#include <vector>

class ListContainerHeader;
class Track;

using TrackArray = std::vector<std::shared_ptr<Track>>;

class TrackList : public BaseDatabaseElement {
public:
    TrackList();

    // Reads the "mhlt" header and exactly the announced number of tracks, which must fit in the
    // section's bytes. A damaged track ends the read with a ParseError; the tracks read before it
    // stay in the list and no placeholder is added for it.
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;

    const TrackArray &ReturnAllTracks() const { return _childSections; }
    std::size_t Count() const { return _childSections.size(); }
    std::int32_t TrackCount() const { return _trackCount; }
    // The first track in list order with that id, or null.
    std::shared_ptr<Track> FindById(std::int32_t id) const;
    // Tracks whose media type has every bit of mask set (mask 0 gives all), in list order.
    TrackArray ReturnAllTracksByMediaType(std::int32_t mask) const;
    // Tracks that are not movies (2), TV shows (64), audio books (8) or podcasts (bit 4).
    TrackArray ReturnAllTracksForMusic() const;

private:
    void Index();

    TrackArray _childSections;
    std::int32_t _trackCount = 0;
    std::unordered_map<std::int32_t, std::size_t> _byId;
};

class TrackListContainer : public BaseDatabaseElement {
public:
    explicit TrackListContainer(const ListContainerHeader &header);
    // The track list follows the section header directly; it reads no header of its own.
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;
    std::shared_ptr<TrackList> GetTrackList() const { return _childSection; }

private:
    std::shared_ptr<TrackList> _childSection;
};
