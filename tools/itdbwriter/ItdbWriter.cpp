/*
 * Builds an iTunesDB image in memory from the inside out: data objects go into tracks and playlist
 * items, these into lists, the lists into sections and the sections into the root. Each builder
 * returns a finished chunk that its parent copies in, with numbers stored low byte first. Chunks
 * that state a total size get it last, once their children are appended. Header sizes come from
 * the caller, so a chunk can state an unusual one. compress works afterwards on the finished
 * image.
 */
#include "itdbwriter/ItdbWriter.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace itdbwriter {

namespace {

// Overwrites bytes that already exist; at() throws std::out_of_range past the end, here and in the
// other put functions, instead of growing the buffer.
void put16(Bytes &b, std::size_t offset, std::uint16_t v)
{
    b.at(offset) = static_cast<std::uint8_t>(v);
    b.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
}

void put64(Bytes &b, std::size_t offset, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// A zeroed header carrying the tag and the stated header size; at least minimum bytes long, so a
// test may state a header shorter than the fields written.
Bytes header(const char *tag, std::int32_t headerSize, std::size_t minimum)
{
    // The stated size is stored as given even when the buffer differs: headerSize 8 with minimum
    // 12 gives 12 bytes that state 8, and a negative size gives minimum bytes. minimum must be at
    // least 8, for the tag and the size.
    Bytes b(std::max<std::size_t>(static_cast<std::size_t>(std::max(headerSize, 0)), minimum), 0);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(tag[i]);
    putU32(b, 4, static_cast<std::uint32_t>(headerSize));
    return b;
}

// Expects valid UTF-8 and writes no byte order mark. The lead byte tells how many bytes follow,
// each adding six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9, written as E9 00. A sequence cut off
// by the end of the text stops there.
Bytes utf16le(const std::string &utf8)
{
    Bytes out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        auto unit = [&](std::uint32_t u) {
            out.push_back(static_cast<std::uint8_t>(u));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        };
        // Code points above 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600, which splits into
        // D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

Bytes dataObject(std::int32_t type, const Bytes &body)
{
    // Bytes 16 to 23 of the header stay zero. The size at offset 8 counts header and body
    // together.
    Bytes b(24 + body.size(), 0);
    b[0] = 'm';
    b[1] = 'h';
    b[2] = 'o';
    b[3] = 'd';
    putU32(b, 4, 24);
    putU32(b, 8, static_cast<std::uint32_t>(b.size()));
    putU32(b, 12, static_cast<std::uint32_t>(type));
    std::copy(body.begin(), body.end(), b.begin() + 24);
    return b;
}

} // namespace

// The two must be different vectors, since inserting a vector's own range into itself is
// undefined.
void appendBytes(Bytes &to, const Bytes &from)
{
    to.insert(to.end(), from.begin(), from.end());
}

void putU32(Bytes &b, std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes textObject(std::int32_t type, const std::string &utf8, TextEncoding encoding)
{
    const Bytes text = encoding == TextEncoding::Utf16 ? utf16le(utf8) : Bytes(utf8.begin(), utf8.end());
    Bytes body(16, 0);
    putU32(body, 0, static_cast<std::uint32_t>(encoding));
    // The length is in bytes, not characters: "Pop" in UTF-16 states 6, which makes a body of 22
    // bytes and an object of 46.
    putU32(body, 4, static_cast<std::uint32_t>(text.size()));
    appendBytes(body, text);
    return dataObject(type, body);
}

Bytes rawObject(std::int32_t type, const Bytes &body)
{
    return dataObject(type, body);
}

Bytes positionObject(std::int32_t position)
{
    Bytes body(20, 0);
    putU32(body, 0, static_cast<std::uint32_t>(position));
    return dataObject(100, body);
}

Bytes menuIndexObject(std::int32_t indexType, const std::vector<std::int32_t> &entries)
{
    // A fixed part of 48 bytes, then four bytes for each entry: three entries give a body of 60.
    Bytes body(48, 0);
    putU32(body, 0, static_cast<std::uint32_t>(indexType));
    putU32(body, 4, static_cast<std::uint32_t>(entries.size()));
    for (std::int32_t e : entries) {
        body.resize(body.size() + 4);
        putU32(body, body.size() - 4, static_cast<std::uint32_t>(e));
    }
    return dataObject(52, body);
}

Bytes trackChunk(const TrackSpec &t, const std::vector<Bytes> &dataObjects)
{
    Bytes b = header("mhit", t.headerSize, 12);
    // Skips a field that does not fit the header, so a short header simply lacks it: with 156
    // bytes the play count at 80 is written and the media type at 208 is not. It tests the current
    // size of b, so these fields must be set before the children are appended; later, a skipped
    // field would overwrite child data.
    auto put = [&](std::size_t offset, std::uint32_t v) {
        if (offset + 4 <= b.size())
            putU32(b, offset, v);
    };
    put(12, static_cast<std::uint32_t>(dataObjects.size()));
    put(16, static_cast<std::uint32_t>(t.id));
    put(20, 1);
    if (b.size() > 31)
        b[31] = t.rating;
    put(36, t.fileSize);
    put(40, t.lengthMs);
    put(44, t.trackNumber);
    put(52, t.year);
    put(80, static_cast<std::uint32_t>(t.playCount));
    put(92, t.discNumber);
    put(208, static_cast<std::uint32_t>(t.mediaType));
    put(352, t.artworkIdLink);
    for (const Bytes &o : dataObjects)
        appendBytes(b, o);
    // Offset 8 always fits, because the header has at least 12 bytes.
    put(8, static_cast<std::uint32_t>(b.size()));
    return b;
}

Bytes trackChunk(const TrackSpec &t)
{
    std::vector<Bytes> objects;
    for (const auto &[type, text] : t.texts)
        objects.push_back(textObject(type, text));
    return trackChunk(t, objects);
}

Bytes trackList(const std::vector<Bytes> &tracks, std::int32_t headerSize)
{
    Bytes b = header("mhlt", headerSize, 12);
    // In a list chunk offset 8 holds the number of children, not a byte size as in the other
    // chunks.
    putU32(b, 8, static_cast<std::uint32_t>(tracks.size()));
    for (const Bytes &t : tracks)
        appendBytes(b, t);
    return b;
}

Bytes playlistItem(std::int32_t trackId, const std::vector<Bytes> &dataObjects, std::int32_t headerSize)
{
    Bytes b = header("mhip", headerSize, 36);
    putU32(b, 12, static_cast<std::uint32_t>(dataObjects.size()));
    putU32(b, 24, static_cast<std::uint32_t>(trackId));
    for (const Bytes &o : dataObjects)
        appendBytes(b, o);
    putU32(b, 8, static_cast<std::uint32_t>(b.size()));
    return b;
}

Bytes playlistChunk(const PlaylistSpec &p, const std::vector<Bytes> &dataObjects, const std::vector<Bytes> &items)
{
    // 48 bytes cover the furthest field written below, which ends at 44, so these writes need no
    // check against a short stated header.
    Bytes b = header("mhyp", p.headerSize, 48);
    putU32(b, 12, static_cast<std::uint32_t>(dataObjects.size()));
    putU32(b, 16, static_cast<std::uint32_t>(items.size()));
    b[20] = p.master;
    put16(b, 40, 1);
    put16(b, 42, static_cast<std::uint16_t>(p.podcast));
    // The value depends only on the number of items: six items give 0x1006.
    put64(b, 28, 0x1000 + items.size());
    for (const Bytes &o : dataObjects)
        appendBytes(b, o);
    for (const Bytes &i : items)
        appendBytes(b, i);
    putU32(b, 8, static_cast<std::uint32_t>(b.size()));
    return b;
}

Bytes playlistChunk(const PlaylistSpec &p)
{
    std::vector<Bytes> objects;
    if (p.hasName)
        objects.push_back(textObject(1, p.name));
    if (p.smart) {
        objects.push_back(rawObject(50, Bytes(72, 0)));
        objects.push_back(rawObject(51, Bytes(112, 0)));
    }
    std::vector<Bytes> items;
    std::int32_t position = 0;
    // Positions start at 1, and an id listed twice gets two items with different positions.
    for (std::int32_t id : p.trackIds)
        items.push_back(playlistItem(id, {positionObject(++position)}));
    return playlistChunk(p, objects, items);
}

Bytes playlistList(const std::vector<Bytes> &playlists, std::int32_t headerSize)
{
    Bytes b = header("mhlp", headerSize, 12);
    putU32(b, 8, static_cast<std::uint32_t>(playlists.size()));
    for (const Bytes &p : playlists)
        appendBytes(b, p);
    return b;
}

Bytes section(std::int32_t type, const Bytes &body, std::int32_t headerSize)
{
    Bytes b = header("mhsd", headerSize, 16);
    putU32(b, 12, static_cast<std::uint32_t>(type));
    appendBytes(b, body);
    putU32(b, 8, static_cast<std::uint32_t>(b.size()));
    return b;
}

Bytes root(const std::vector<Bytes> &sections, std::int32_t version, std::int32_t headerSize)
{
    // The minimum of 50 is the end of the last field, two bytes at offset 48.
    Bytes b = header("mhbd", headerSize, 50);
    putU32(b, 12, 1);
    putU32(b, 16, static_cast<std::uint32_t>(version));
    putU32(b, 20, static_cast<std::uint32_t>(sections.size()));
    put64(b, 24, 0x0123456789ABCDEFull);
    put16(b, 48, 1);
    for (const Bytes &s : sections)
        appendBytes(b, s);
    putU32(b, 8, static_cast<std::uint32_t>(b.size()));
    return b;
}

Bytes buildDatabase(const DatabaseSpec &spec)
{
    Bytes tracks;
    std::vector<Bytes> trackChunks;
    trackChunks.reserve(spec.tracks.size());
    for (const TrackSpec &t : spec.tracks)
        trackChunks.push_back(trackChunk(t));
    std::vector<Bytes> playlists;
    for (const PlaylistSpec &p : spec.playlists)
        playlists.push_back(playlistChunk(p));
    const Bytes playlistBody = playlistList(playlists);
    // Sections 3 and 2 carry identical playlist bytes, so a reader finds the same playlists in
    // either.
    return root({section(1, trackList(trackChunks)), section(3, playlistBody), section(2, playlistBody)}, spec.version);
}

Bytes compress(const Bytes &plain)
{
    if (plain.size() < 12)
        throw std::invalid_argument("not a database");
    // The last byte is widened to unsigned before the shift, since a value of 0x80 or more shifted
    // by 24 would not fit a signed int.
    const std::uint32_t headerSize =
        plain[4] | plain[5] << 8 | plain[6] << 16 | static_cast<std::uint32_t>(plain[7]) << 24;
    if (headerSize > plain.size())
        throw std::invalid_argument("root header past the end");
    // Goes into compress2 as the room available and comes back as the length actually used, which
    // the resize below relies on.
    uLongf bound = compressBound(static_cast<uLong>(plain.size() - headerSize));
    Bytes out(headerSize + bound);
    // The root header stays uncompressed; only what follows it is deflated.
    std::copy(plain.begin(), plain.begin() + headerSize, out.begin());
    if (compress2(out.data() + headerSize, &bound, plain.data() + headerSize,
                  static_cast<uLong>(plain.size() - headerSize), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflate failed");
    out.resize(headerSize + bound);
    // The copied header still states the plain size, so it is replaced with the compressed total.
    putU32(out, 8, static_cast<std::uint32_t>(out.size()));
    // Set only when the header reaches this byte, that is from 169 bytes up; in a shorter one the
    // index would fall into the compressed data.
    if (headerSize > 0xA8)
        out[0xA8] = 1;
    return out;
}

} // namespace itdbwriter
