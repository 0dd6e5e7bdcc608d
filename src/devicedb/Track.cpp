/*
 * Reads one "mhit" chunk: numeric fields by fixed offset from the header, then the texts from the
 * data objects behind it. The chosen texts go into one shared buffer, and each text type has a
 * slot that records its offset and length there. Text finds the slot again and returns a view into
 * the buffer, on which the named accessors, FilePath and FolderItem are built.
 */
#include "devicedb/Track.h"

#include "devicedb/DataObjects.h"
#include "platform/ColonPath.h"

namespace {

// Layout of the "mhit" header: offsets from the chunk's first byte.
namespace mhit {
// libgpod refuses a track header below 0x9c bytes too: the oldest devices write 156.
constexpr std::int32_t RequiredHeaderSize = Track::MinimumHeaderSize;
constexpr std::int32_t DefaultHeaderSize = 388;
// Only offsets stand here; the width comes from the type given to field() in Read, so the two must
// change together. Type at 28 is two bytes, for example, with Compilation and Rating in the single
// bytes 30 and 31.
constexpr std::size_t DataObjectCount = 12, Id = 16, Visible = 20, FileType = 24, Type = 28, Compilation = 30,
                      Rating = 31, DateLastModified = 32, FileSize = 36, TrackLength = 40, TrackNumber = 44,
                      AlbumTrackCount = 48, Year = 52, Bitrate = 56, SampleRate = 60, VolumeAdjustment = 64,
                      PlayCount = 80, PlayCount2 = 84, DateLastPlayed = 88, DiscNumber = 92, TotalDiscCount = 96,
                      UserId = 100, DateAdded = 104, BookmarkTime = 108, DbId = 112, IsChecked = 120, Bpm = 122,
                      ArtworkCount = 124, HasArtwork = 164, SkipWhenShuffling = 165, RememberPosition = 166,
                      PodcastFlag = 167, DbId2 = 168, HasLyrics = 176, IsVideoFile = 177, MediaType = 208,
                      HasGaplessData = 256, ArtworkIdLink = 352;
} // namespace mhit

// Smallest size of a data object, used to bound the announced count: a 240-byte body has room for
// at most 10.
constexpr std::size_t MHODHeaderSize = 24;

// A field of an older, shorter header is read only when the header reaches past its last byte;
// otherwise it keeps its default.
template <typename T> T field(const platform::ByteView &header, std::size_t offset, T fallback)
{
    // With a 156-byte header, ArtworkCount (124 to 125) is read, while HasArtwork at 164 and the
    // fields after it take the fallback. A 244-byte header reaches MediaType at 208 but not
    // HasGaplessData at 256.
    if (!header.has(offset, sizeof(T)))
        return fallback;
    // The width is picked at compile time. Signed fields are read unsigned and then cast, so the
    // bytes FF FF FF FF give -1 for an int32_t.
    if constexpr (sizeof(T) == 1)
        return static_cast<T>(header.u8(offset));
    else if constexpr (sizeof(T) == 2)
        return static_cast<T>(header.u16le(offset));
    else if constexpr (sizeof(T) == 4)
        return static_cast<T>(header.u32le(offset));
    else
        return static_cast<T>(header.u64le(offset));
}

// Maps a text type to its position in TextTypes: 12 gives slot 5, and a type that is not kept
// gives -1.
int textSlot(std::int32_t type)
{
    for (std::size_t i = 0; i < Track::TextTypes.size(); ++i)
        if (Track::TextTypes[i] == type)
            return static_cast<int>(i);
    return -1;
}

} // namespace

Track::Track() : BaseDatabaseElement(mhit::RequiredHeaderSize, "mhit", mhit::DefaultHeaderSize) {}

void Track::Read(IMusicDatabaseDevice *, DatabaseStream &stream)
{
    Chunk chunk = TakeChunk(stream, "mhit", Frame::Sized);
    const platform::ByteView &h = chunk.header;
    _dataObjectCount = field<std::int32_t>(h, mhit::DataObjectCount, 0);
    _id = field<std::int32_t>(h, mhit::Id, 0);
    // Falls back to the member's own value, 1 on a new track, where the other fields fall back to
    // 0.
    _visible = field<std::int32_t>(h, mhit::Visible, _visible);
    _fileType = field<std::int32_t>(h, mhit::FileType, 0);
    _type = field<std::uint16_t>(h, mhit::Type, 0);
    _compilationFlag = field<std::uint8_t>(h, mhit::Compilation, 0);
    // iPodRating turns a byte above 100 into 0, so 255 reads as unrated.
    _rating = iPodRating(field<std::uint8_t>(h, mhit::Rating, 0));
    _dateLastModified = iPodDateTime(field<std::uint32_t>(h, mhit::DateLastModified, 0));
    _fileSize = iPodTrackSize(field<std::uint32_t>(h, mhit::FileSize, 0));
    _trackLength = iPodTrackLength(field<std::uint32_t>(h, mhit::TrackLength, 0));
    _trackNumber = field<std::uint32_t>(h, mhit::TrackNumber, 0);
    _albumTrackCount = field<std::uint32_t>(h, mhit::AlbumTrackCount, 0);
    _year = field<std::uint32_t>(h, mhit::Year, 0);
    _bitrate = field<std::uint32_t>(h, mhit::Bitrate, 0);
    _sampleRate = field<std::uint32_t>(h, mhit::SampleRate, 0);
    _volumeAdjustment = field<std::int32_t>(h, mhit::VolumeAdjustment, 0);
    _playCount = field<std::int32_t>(h, mhit::PlayCount, 0);
    _playCount2 = field<std::int32_t>(h, mhit::PlayCount2, 0);
    _dateLastPlayed = iPodDateTime(field<std::uint32_t>(h, mhit::DateLastPlayed, 0));
    _discNumber = field<std::uint32_t>(h, mhit::DiscNumber, 0);
    _totalDiscCount = field<std::uint32_t>(h, mhit::TotalDiscCount, 0);
    _userId = field<std::int32_t>(h, mhit::UserId, 0);
    _dateAdded = iPodDateTime(field<std::uint32_t>(h, mhit::DateAdded, 0));
    _bookmarkTime = field<std::uint32_t>(h, mhit::BookmarkTime, 0);
    _dbId = field<std::int64_t>(h, mhit::DbId, 0);
    _isChecked = field<std::uint8_t>(h, mhit::IsChecked, 0) != 0;
    _bpm = field<std::int16_t>(h, mhit::Bpm, 0);
    _artworkCount = field<std::int16_t>(h, mhit::ArtworkCount, 0);
    _hasArtwork = field<std::uint8_t>(h, mhit::HasArtwork, 0);
    _skipWhenShuffling = field<std::uint8_t>(h, mhit::SkipWhenShuffling, 0) != 0;
    _rememberPlaybackPosition = field<std::uint8_t>(h, mhit::RememberPosition, 0) != 0;
    _podcastFlag = field<std::uint8_t>(h, mhit::PodcastFlag, 0) != 0;
    _dbId2 = field<std::uint64_t>(h, mhit::DbId2, 0);
    _hasLyrics = field<std::uint8_t>(h, mhit::HasLyrics, 0) != 0;
    _isVideoFile = field<std::uint8_t>(h, mhit::IsVideoFile, 0) != 0;
    _mediaType = field<std::int32_t>(h, mhit::MediaType, 0);
    _hasGaplessData = field<std::int16_t>(h, mhit::HasGaplessData, 0);
    _artworkIdLink = field<std::uint32_t>(h, mhit::ArtworkIdLink, 0);
    // Comes after the header fields because ReadTexts depends on _dataObjectCount.
    ReadTexts(chunk.body);
}

void Track::ReadTexts(DatabaseStream &body)
{
    const std::uint32_t count = CheckedCount(body, _dataObjectCount, MHODHeaderSize, "data object");
    for (std::uint32_t i = 0; i < count; ++i) {
        BaseMHODElement object;
        // The object's content comes back as a separate stream, so an unwanted object can be
        // passed over without reading it.
        DatabaseStream objectBody = object.ReadHeader(body);
        const int slot = textSlot(object.Type());
        // Slots 0 to 6 fit the eight bits of _textsSeen; more than eight text types would need a
        // wider field.
        if (slot < 0 || (_textsSeen & (1u << slot)))
            continue;
        // The first text object of a type answers for it, even when it holds no text.
        _textsSeen |= static_cast<std::uint8_t>(1u << slot);
        if (const auto text = ReadTextBody(objectBody.View())) {
            // Taken before the append, so the length is simply the buffer's growth. If the title
            // put 4 bytes in the buffer, the next text starts at offset 4.
            const std::size_t offset = _texts.size();
            AppendText(_texts, *text);
            _textSpans[static_cast<std::size_t>(slot)] = {static_cast<std::uint32_t>(offset),
                                                          static_cast<std::uint32_t>(_texts.size() - offset)};
        }
    }
    // Tracks are kept in large numbers, so spare capacity is given back. The spans hold offsets,
    // not pointers, and stay valid if the buffer moves.
    _texts.shrink_to_fit();
}

std::string_view Track::Text(std::int32_t type) const
{
    const int slot = textSlot(type);
    if (slot < 0)
        return {};
    // A type without text keeps the span {0, 0}, which yields an empty view even when the buffer
    // is empty.
    const TextSpan span = _textSpans[static_cast<std::size_t>(slot)];
    return std::string_view(_texts).substr(span.offset, span.length);
}

std::string Track::FilePath() const
{
    std::string path(Text(2));
    // Drops a single colon only: ":iPod_Control:Music" becomes "iPod_Control:Music", and "::a"
    // becomes ":a".
    if (!path.empty() && path.front() == ':')
        path.erase(0, 1);
    return path;
}

namespace {
// Replaces only an empty text; one made of spaces is kept as stored.
std::string orFallback(std::string value, const char *fallback)
{
    return value.empty() ? std::string(fallback) : value;
}
} // namespace

std::string Track::Artist() const
{
    return orFallback(std::string(Text(4)), "Unknown Artist");
}
std::string Track::Album() const
{
    return orFallback(std::string(Text(3)), "Unknown Album");
}
std::string Track::Genre() const
{
    return orFallback(std::string(Text(5)), "Unknown Genre");
}

platform::Result<platform::FolderItem> Track::FolderItem(const platform::FolderItem &root) const
{
    // A location that cannot be resolved under the root is returned as the error, and no folder
    // item is made.
    auto where = platform::resolveColonPathUnder(root.path(), FilePath());
    if (!where)
        return where.error();
    return platform::resolvedItem(where.value());
}
