#pragma once
// The root chunk ("mhbd") of a plain database file and the sections that follow it, with the
// lookups the music database makes. iTunesCDBRoot reads the compressed file. Built and read on
// the parsing thread, then only read.

#include "devicedb/BaseDatabaseElement.h"
#include "devicedb/GlobalEnums.h"

#include <functional>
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
    // check reads nothing (Valid() false). A damaged section throws ParseError; the sections read
    // before it stay, and so does the one being read with whatever its body had read.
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
    // Told, after each section read from the file itself, the offset before which nothing will be
    // read again (the loader hands those pages back). Not called for a compressed body.
    std::function<void(std::size_t)> SectionsConsumed;
    // Things the reader passed over without giving up, for the log and the tests.
    const std::vector<std::string> &Warnings() const { return _warnings; }

protected:
    // Reads the header fields; false when the root fails its check. Leaves the stream at the
    // header's end.
    bool ReadRootHeader(DatabaseStream &stream);
    void ReadSections(IMusicDatabaseDevice *device, DatabaseStream &sections, bool fromFile);
    void ReleaseSecondPlaylistForm();

    bool _valid = false;
    std::int32_t _unk1 = 0;
    std::int32_t _versionNumber = 0;
    std::int32_t _listContainerCount = 0;
    std::uint64_t _id = 0;
    std::int16_t _hashingScheme = 0;
    std::vector<std::unique_ptr<ListContainerHeader>> _childSections;
    std::vector<std::string> _warnings;
};

// The compressed file ("iTunesCDB"): the same root header, then one zlib stream whose inflated
// bytes are the sections. The body is inflated in memory up to MaximumInflatedSize; a zlib
// error, a body that ends early or one that inflates past the ceiling throws ParseError.
class iTunesCDBRoot : public iTunesDBRoot {
public:
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;
};
