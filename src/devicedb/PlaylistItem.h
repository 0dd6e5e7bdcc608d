#pragma once
// One entry of a device playlist: the reader of one "mhip" chunk, which names a track by id, and
// its link to that Track once the whole database is read. Built and resolved on the parsing
// thread, then only read.

#include "devicedb/DataObjects.h"

#include <memory>

class Track;
class TrackList;

class PlaylistItem : public BaseDatabaseElement {
public:
    PlaylistItem();

    // Reads the header and its data objects; the stream then stands at the item's start plus its
    // stated size. Throws ParseError on a damaged chunk.
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;
    // Links the item to the first track of the list with its track id; null when none has it.
    void ResolveTrack(const TrackList &tracks);
    const std::shared_ptr<::Track> &Track() const { return _track; }
    std::int32_t TrackId() const { return _trackId; }
    const MHODArray &DataObjects() const { return _childSections; }

private:
    std::int32_t _dataObjectCount = 0;
    std::int32_t _podcastGroupingFlag = 0;
    std::int32_t _groupId = 0;
    std::int32_t _trackId = 0;
    std::int32_t _timeStamp = 0;
    std::int32_t _podcastGroupParent = 0;
    MHODArray _childSections;
    std::shared_ptr<class Track> _track;
};
