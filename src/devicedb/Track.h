#pragma once
// One media file on the device as its music database describes it: the reader of one "mhit"
// chunk and the read-only model the pages and the copy engine work on. Built by TrackList on the
// parsing thread, shared (std::shared_ptr) with playlists, pages and the copy engine, never
// changed after Read, so any thread may read it. A library holds tens of thousands of tracks, so
// a track keeps the texts it shows in one buffer and no object per data object.

#include "devicedb/DataObjects.h"
#include "devicedb/GlobalEnums.h"
#include "devicedb/TrackValues.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Track : public BaseDatabaseElement {
public:
    Track();

    // Reads one "mhit" chunk at the stream's position with its data objects; the stream then
    // stands at the chunk's start plus its stated size. Headers from MinimumHeaderSize bytes are
    // read (older devices write 156 and 244): a field the header does not reach keeps its
    // default. Throws ParseError on a damaged chunk.
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;

    std::int32_t Id() const { return _id; }
    std::int32_t MediaType() const { return _mediaType; }
    const iPodTrackSize &FileSize() const { return _fileSize; }
    // The location without its one leading ":" ("iPod_Control:Music:F00:ABCD.mp3"), "" if none.
    std::string FilePath() const;
    std::string Title() const { return std::string(Text(1)); }
    std::string Artist() const; // "Unknown Artist" when empty
    std::string Album() const;  // "Unknown Album" when empty
    std::string Genre() const;  // "Unknown Genre" when empty
    std::string Composer() const { return std::string(Text(12)); }
    std::string AlbumArtist() const { return std::string(Text(22)); }
    std::uint32_t TrackNumber() const { return _trackNumber; }
    std::uint32_t DiscNumber() const { return _discNumber; }
    std::uint32_t Year() const { return _year; }
    bool IsPodcast() const { return (_mediaType & GlobalEnums::MediaPodcast) == GlobalEnums::MediaPodcast; }
    const iPodTrackLength &Length() const { return _trackLength; }
    const iPodRating &Rating() const { return _rating; }
    std::int32_t PlayCount() const { return _playCount; }
    // The media file below a mounted volume's root folder: the location split at ":" and each
    // part looked up through the colon-path checks (no "..", no link on the way or at the end).
    platform::Result<platform::FolderItem> FolderItem(const platform::FolderItem &root) const;

    const iPodDateTime &DateLastModified() const { return _dateLastModified; }
    const iPodDateTime &DateLastPlayed() const { return _dateLastPlayed; }
    const iPodDateTime &DateAdded() const { return _dateAdded; }
    std::uint32_t ArtworkIdLink() const { return _artworkIdLink; }
    std::int64_t DbId() const { return _dbId; }
    // The text of the first text data object of that type, as stored ("" when there is none), for
    // the types the accessors show (TextTypes); "" for any other type. Valid while the track lives.
    std::string_view Text(std::int32_t type) const;

    // The text types a track keeps: title, location, album, artist, genre, composer, album artist.
    static constexpr std::array<std::int32_t, 7> TextTypes{1, 2, 3, 4, 5, 12, 22};
    static constexpr std::int32_t MinimumHeaderSize = 156;

    bool _isChecked = false;

private:
    struct TextSpan {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    void ReadTexts(DatabaseStream &body);

    // The kept texts one after another, and where each lies, in the order of TextTypes; a bit of
    // _textsSeen is set once the first object of that type was read, so later ones are passed over.
    std::string _texts;
    std::array<TextSpan, TextTypes.size()> _textSpans{};
    std::uint8_t _textsSeen = 0;
    std::int32_t _visible = 1;
    iPodRating _rating;
    iPodDateTime _dateLastModified;
    iPodTrackSize _fileSize;
    iPodTrackLength _trackLength;
    iPodDateTime _dateLastPlayed;
    iPodDateTime _dateAdded;
    std::int32_t _dataObjectCount = 0;
    std::int32_t _id = 0;
    std::int32_t _fileType = 0;
    std::uint16_t _type = 0;
    std::uint8_t _compilationFlag = 0;
    std::uint32_t _trackNumber = 0;
    std::uint32_t _albumTrackCount = 0;
    std::uint32_t _year = 0;
    std::uint32_t _bitrate = 0;
    std::uint32_t _sampleRate = 0;
    std::int32_t _volumeAdjustment = 0;
    std::int32_t _playCount = 0;
    std::int32_t _playCount2 = 0;
    std::uint32_t _discNumber = 0;
    std::uint32_t _totalDiscCount = 0;
    std::int32_t _userId = 0;
    std::uint32_t _bookmarkTime = 0;
    std::int64_t _dbId = 0;
    std::int16_t _bpm = 0;
    std::int16_t _artworkCount = 0;
    std::uint8_t _hasArtwork = 0;
    bool _skipWhenShuffling = false;
    bool _rememberPlaybackPosition = false;
    bool _podcastFlag = false;
    std::uint64_t _dbId2 = 0;
    bool _hasLyrics = false;
    bool _isVideoFile = false;
    std::int32_t _mediaType = 0;
    std::int16_t _hasGaplessData = 0;
    std::uint32_t _artworkIdLink = 0;
};
