#pragma once
// Builds device music database files ("iTunesDB", "iTunesCDB") chunk by chunk, for the tests of
// the reader and for the demo-device generator. Never linked into the program. The low-level
// functions build one chunk each and take their children as bytes, so a test can damage exactly
// the chunk that shows its fault; buildDatabase() makes a whole, well-formed file.
// Pure functions; safe from any thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace itdbwriter {

using Bytes = std::vector<std::uint8_t>;

enum class TextEncoding { Utf16 = 1, Utf8 = 2 };

// One "mhod" text object: 24-byte header, 16-byte string header, the text.
Bytes textObject(std::int32_t type, const std::string &utf8, TextEncoding encoding = TextEncoding::Utf16);
// One "mhod" whose body is the given bytes, not interpreted.
Bytes rawObject(std::int32_t type, const Bytes &body);
// A playlist-position object (type 100) with a position word.
Bytes positionObject(std::int32_t position);
// A menu-index object (type 52) with its entries.
Bytes menuIndexObject(std::int32_t indexType, const std::vector<std::int32_t> &entries);

struct TrackSpec {
    std::int32_t id = 1;
    std::int32_t mediaType = 1;
    std::uint32_t fileSize = 0;
    std::uint32_t lengthMs = 0;
    std::uint8_t rating = 0;
    std::int32_t playCount = 0;
    std::uint32_t trackNumber = 0;
    std::uint32_t discNumber = 0;
    std::uint32_t year = 0;
    std::uint32_t artworkIdLink = 0; // stored at offset 352 when the header reaches past it
    std::int32_t headerSize = 388;
    // Text objects by type: 1 title, 2 location, 3 album, 4 artist, 5 genre, 12 composer, 22 album artist.
    std::map<std::int32_t, std::string> texts;
};

// A track chunk ("mhit"): the header, then the given data objects (already built), counted.
Bytes trackChunk(const TrackSpec &track, const std::vector<Bytes> &dataObjects);
Bytes trackChunk(const TrackSpec &track); // with text objects made from track.texts
// A track list ("mhlt") with its count and the track chunks after it.
Bytes trackList(const std::vector<Bytes> &tracks, std::int32_t headerSize = 92);

struct PlaylistSpec {
    std::string name;
    bool hasName = true; // false: no title object at all
    std::uint8_t master = 0;
    std::int16_t podcast = 0;
    bool smart = false; // adds the rule objects (types 50 and 51)
    std::vector<std::int32_t> trackIds;
    std::int32_t headerSize = 108;
};

Bytes playlistItem(std::int32_t trackId, const std::vector<Bytes> &dataObjects, std::int32_t headerSize = 76);
Bytes playlistChunk(const PlaylistSpec &playlist, const std::vector<Bytes> &dataObjects,
                    const std::vector<Bytes> &items);
Bytes playlistChunk(const PlaylistSpec &playlist);
Bytes playlistList(const std::vector<Bytes> &playlists, std::int32_t headerSize = 92);

// A section ("mhsd") of the given type around its body.
Bytes section(std::int32_t type, const Bytes &body, std::int32_t headerSize = 96);
// The root ("mhbd") followed by the sections; the section size covers the whole file.
Bytes root(const std::vector<Bytes> &sections, std::int32_t version = 0x19, std::int32_t headerSize = 188);

struct DatabaseSpec {
    std::vector<TrackSpec> tracks;
    std::vector<PlaylistSpec> playlists; // the master playlist first, as devices keep it
    std::int32_t version = 0x19;
};
// A whole plain database: track section, playlist section (type 2) and its twin (type 3).
Bytes buildDatabase(const DatabaseSpec &spec);

// The compressed form of a plain database: the root header kept, everything after it deflated
// as one zlib stream, the root's section size set to header + compressed body and the compressed
// flag (offset 0xA8) set, as devices that keep "iTunesCDB" write it.
Bytes compress(const Bytes &plainDatabase);

void appendBytes(Bytes &to, const Bytes &from);
void putU32(Bytes &bytes, std::size_t offset, std::uint32_t value);

} // namespace itdbwriter
