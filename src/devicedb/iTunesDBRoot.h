#pragma once
// The root chunk ("mhbd") of a plain database file and the sections that follow it, with the
// lookups the music database makes. iTunesCDBRoot reads the compressed file. Built and read on
// the parsing thread, then only read.

#include "devicedb/BaseDatabaseElement.h"
#include "devicedb/GlobalEnums.h"

#include <memory>
#include <string>
#include <vector>

class ListContainerHeader;
class PlaylistList;

class iTunesDBRoot : public BaseDatabaseElement {
public:
    iTunesDBRoot();
    ~iTunesDBRoot() override;

    // Reads the root header and every section up to the end of the bytes. A root that fails its
    // check reads nothing (Valid() false). A damaged section, a section header that is not one,
    // or more sections than MaximumSectionCount throw ParseError: the sections read before stay,
    // and so does the one being read with whatever its body had read. A stop request between
    // sections or children throws platform::Stopped.
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;

    bool Valid() const { return _valid; }
    std::int32_t VersionNumber() const { return _versionNumber; }
    std::int32_t ListContainerCount() const { return _listContainerCount; }
    const std::vector<std::unique_ptr<ListContainerHeader>> &Sections() const { return _childSections; }
    // The first section of that type in file order, or null.
    ListContainerHeader *GetChildSection(GlobalEnums::MHSDSectionType type) const;
    // The playlists of the first type-2 section, else of the first type-3 section; null if neither.
    // The type-3 body is read (and its damage reported) but not kept when a type-2 section exists.
    std::shared_ptr<PlaylistList> GetPlaylistList() const;

protected:
    // Reads the header fields; false when the root fails its check. Leaves the stream at the
    // header's end.
    bool ReadRootHeader(DatabaseStream &stream);
    // Reads one section at the stream's position and keeps its body only where a lookup can
    // reach it.
    void ReadSection(IMusicDatabaseDevice *device, DatabaseStream &stream);
    // Counts one more section against MaximumSectionCount; at is the offset for the message.
    void CountSection(const DatabaseStream &stream, std::size_t at);

    bool _valid = false;
    std::int32_t _unk1 = 0;
    std::int32_t _versionNumber = 0;
    std::int32_t _listContainerCount = 0;
    std::uint64_t _id = 0;
    std::int16_t _hashingScheme = 0;
    std::vector<std::unique_ptr<ListContainerHeader>> _childSections;
    // The first valid section of each type that a lookup returns; later ones of the same type,
    // and the second playlist form once the first exists, lose their bodies as they are read.
    ListContainerHeader *_firstTracks = nullptr;
    ListContainerHeader *_firstPlaylists = nullptr;
    ListContainerHeader *_firstPlaylistsV2 = nullptr;
};

// Devices write about ten sections (tracks, two playlist forms, albums, artists, podcasts and a
// few more); a file with far more is damaged or crafted, and each section costs memory.
constexpr std::size_t MaximumSectionCount = 256;

// The compressed file ("iTunesCDB"): the same root header, then one zlib stream whose inflated
// bytes are the sections. The body is inflated one section at a time (only that section is held
// inflated), up to MaximumInflatedSize in all; a zlib error, a body that ends early or inside a
// section, or one that inflates past the ceiling throws ParseError.
class iTunesCDBRoot : public iTunesDBRoot {
public:
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;
};
