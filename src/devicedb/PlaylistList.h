#pragma once
// The device's playlists: the reader of the "mhlp" chunk and its playlists, and the two section
// bodies that hold one (type 2, and its second form type 3). Filled once on the parsing thread,
// resolved against the track list, then only read.

#include "devicedb/BaseDatabaseElement.h"

#include <memory>
#include <vector>

class ListContainerHeader;
class Playlist;
class TrackList;

using PlaylistArray = std::vector<std::shared_ptr<Playlist>>;

class PlaylistList : public BaseDatabaseElement {
public:
    PlaylistList();

    // Reads the header and exactly the announced number of playlists, which must fit in the
    // section's bytes. A damaged playlist ends the read with a ParseError; it is not added.
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;
    void ResolveTracks(const TrackList &tracks);
    const PlaylistArray &Playlists() const { return _childSections; }
    // The first playlist in file order whose master flag is 1, or null.
    std::shared_ptr<Playlist> GetMasterPlaylist() const;

private:
    PlaylistArray _childSections;
    std::int32_t _dataObjectCount = 0;
};

class PlaylistListContainer : public BaseDatabaseElement {
public:
    explicit PlaylistListContainer(const ListContainerHeader &header) : BaseDatabaseElement(0, "") {}
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;
    std::shared_ptr<PlaylistList> GetPlaylistsList() const { return _childSection; }

private:
    std::shared_ptr<PlaylistList> _childSection;
};

class PlaylistListV2Container : public PlaylistListContainer {
public:
    using PlaylistListContainer::PlaylistListContainer;
};
