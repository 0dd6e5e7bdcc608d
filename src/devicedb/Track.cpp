#include "devicedb/Track.h"

#include "devicedb/DataObjects.h"
#include "platform/ColonPath.h"

namespace {

// Layout of the "mhit" header: offsets from the chunk's first byte.
namespace mhit {
constexpr std::int32_t RequiredHeaderSize = 258;
constexpr std::int32_t DefaultHeaderSize = 388;
constexpr std::size_t DataObjectCount = 12, Id = 16, Visible = 20, FileType = 24, Type = 28, Compilation = 30,
                      Rating = 31, DateLastModified = 32, FileSize = 36, TrackLength = 40, TrackNumber = 44,
                      AlbumTrackCount = 48, Year = 52, Bitrate = 56, SampleRate = 60, VolumeAdjustment = 64,
                      PlayCount = 80, PlayCount2 = 84, DateLastPlayed = 88, DiscNumber = 92, TotalDiscCount = 96,
                      UserId = 100, DateAdded = 104, BookmarkTime = 108, DbId = 112, IsChecked = 120, Bpm = 122,
                      ArtworkCount = 124, HasArtwork = 164, SkipWhenShuffling = 165, RememberPosition = 166,
                      PodcastFlag = 167, DbId2 = 168, HasLyrics = 176, IsVideoFile = 177, MediaType = 208,
                      HasGaplessData = 256, ArtworkIdLink = 352;
// The artwork link is a whole word: it is there only when the header reaches past its last byte.
constexpr std::int32_t ArtworkIdLinkEnd = ArtworkIdLink + 4;
} // namespace mhit

} // namespace

Track::Track() : BaseDatabaseElement(mhit::RequiredHeaderSize, "mhit", mhit::DefaultHeaderSize) {}

void Track::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    Chunk chunk = TakeChunk(stream, "mhit", Frame::Sized);
    const platform::ByteView &h = chunk.header;
    _dataObjectCount = h.i32le(mhit::DataObjectCount);
    _id = h.i32le(mhit::Id);
    _visible = h.i32le(mhit::Visible);
    _fileType = h.i32le(mhit::FileType);
    _type = h.u16le(mhit::Type);
    _compilationFlag = h.u8(mhit::Compilation);
    _rating = iPodRating(h.u8(mhit::Rating));
    _dateLastModified = iPodDateTime(h.u32le(mhit::DateLastModified));
    _fileSize = iPodTrackSize(h.u32le(mhit::FileSize));
    _trackLength = iPodTrackLength(h.u32le(mhit::TrackLength));
    _trackNumber = h.u32le(mhit::TrackNumber);
    _albumTrackCount = h.u32le(mhit::AlbumTrackCount);
    _year = h.u32le(mhit::Year);
    _bitrate = h.u32le(mhit::Bitrate);
    _sampleRate = h.u32le(mhit::SampleRate);
    _volumeAdjustment = h.i32le(mhit::VolumeAdjustment);
    _playCount = h.i32le(mhit::PlayCount);
    _playCount2 = h.i32le(mhit::PlayCount2);
    _dateLastPlayed = iPodDateTime(h.u32le(mhit::DateLastPlayed));
    _discNumber = h.u32le(mhit::DiscNumber);
    _totalDiscCount = h.u32le(mhit::TotalDiscCount);
    _userId = h.i32le(mhit::UserId);
    _dateAdded = iPodDateTime(h.u32le(mhit::DateAdded));
    _bookmarkTime = h.u32le(mhit::BookmarkTime);
    _dbId = static_cast<std::int64_t>(h.u64le(mhit::DbId));
    _isChecked = h.u8(mhit::IsChecked) != 0;
    _bpm = static_cast<std::int16_t>(h.u16le(mhit::Bpm));
    _artworkCount = static_cast<std::int16_t>(h.u16le(mhit::ArtworkCount));
    _hasArtwork = h.u8(mhit::HasArtwork);
    _skipWhenShuffling = h.u8(mhit::SkipWhenShuffling) != 0;
    _rememberPlaybackPosition = h.u8(mhit::RememberPosition) != 0;
    _podcastFlag = h.u8(mhit::PodcastFlag) != 0;
    _dbId2 = h.u64le(mhit::DbId2);
    _hasLyrics = h.u8(mhit::HasLyrics) != 0;
    _isVideoFile = h.u8(mhit::IsVideoFile) != 0;
    _mediaType = h.i32le(mhit::MediaType);
    _hasGaplessData = static_cast<std::int16_t>(h.u16le(mhit::HasGaplessData));
    if (_headerSize >= mhit::ArtworkIdLinkEnd)
        _artworkIdLink = h.u32le(mhit::ArtworkIdLink);
    MHODFactory::ReadMHODs(device, chunk.body, _dataObjectCount, _childSections);
}

std::string Track::GetDataElement(std::int32_t type) const
{
    return BaseDatabaseElement::GetDataElement(_childSections, type);
}

std::string Track::FilePath() const
{
    std::string path = GetDataElement(2);
    if (!path.empty() && path.front() == ':')
        path.erase(0, 1);
    return path;
}

namespace {
std::string orFallback(std::string value, const char *fallback)
{
    return value.empty() ? std::string(fallback) : value;
}
} // namespace

std::string Track::Artist() const { return orFallback(GetDataElement(4), "Unknown Artist"); }
std::string Track::Album() const { return orFallback(GetDataElement(3), "Unknown Album"); }
std::string Track::Genre() const { return orFallback(GetDataElement(5), "Unknown Genre"); }

platform::Result<platform::FolderItem> Track::FolderItem(const platform::FolderItem &root) const
{
    auto where = platform::resolveColonPathUnder(root.path(), FilePath());
    if (!where)
        return where.error();
    return platform::resolvedItem(where.value());
}
