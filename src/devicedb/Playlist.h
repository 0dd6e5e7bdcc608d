#pragma once
// One playlist of the device: the reader of one "mhyp" chunk with its data objects and items,
// and, once resolved against the track list, its tracks in file order with repeats listed once.
// Built and resolved on the parsing thread; shared with the pages and the copy engine afterwards
// and only read there.

#include "devicedb/PlaylistItem.h"
#include "devicedb/TrackList.h"

#include <memory>
#include <string>
#include <vector>

class PlaylistItem;

class Playlist : public BaseDatabaseElement {
public:
    Playlist();

    // Reads the header, the announced data objects, then the announced items, all inside the
    // chunk's stated size; the stream then stands at the chunk's end. Throws ParseError when a
    // count does not fit or a child is damaged.
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;

    // The title (text type 1) as stored, even when empty; "iPod" for a master without one;
    // "Unnamed" otherwise.
    std::string Name() const;
    bool IsMaster() const { return _isMaster == 1; }
    bool IsPodcastPlaylist() const { return _isPodcast == 1; }
    bool IsSmartPlaylist() const { return _isSmartPlaylist; }
    // Adds each item's track in item order, each track once; items naming no track are passed
    // over. Running it again adds nothing new.
    void ResolveTracks(const TrackList &tracks);
    const TrackArray &Tracks() const { return _bindingTrackList; }
    const TrackArray &BindingTrackList() const { return _bindingTrackList; }
    std::int32_t TrackCount() const { return static_cast<std::int32_t>(_bindingTrackList.size()); }
    const std::vector<std::unique_ptr<PlaylistItem>> &Items() const { return _playlistItems; }
    const MHODArray &DataObjects() const { return _dataObjects; }
    std::uint64_t Id() const { return _id; }

private:
    std::int16_t _stringObjectCount = 1;
    MHODArray _dataObjects;
    std::vector<std::unique_ptr<PlaylistItem>> _playlistItems;
    TrackArray _bindingTrackList;
    std::uint8_t _isMaster = 0;
    std::int32_t _timeStamp = 0;
    std::uint64_t _id = 0;
    std::int32_t _unk3 = 0;
    std::int16_t _isPodcast = 0;
    std::int32_t _sortField = 0;
    bool _isSmartPlaylist = false;
};
