#pragma once
// The small value types of a track: rating, device timestamp, file size and play length, in the
// units the pages and the copy engine need. Set once when the track is read; only read after.

#include "platform/Clock.h"

#include <cstdint>
#include <string>

// The rating byte: 0 to 100, 20 per star; anything above 100 counts as unrated.
class iPodRating {
public:
    explicit iPodRating(std::uint8_t rating = 0) : _rating(rating <= 100 ? rating : 0) {}
    std::int32_t StarRating() const { return _rating / 20; }
    std::int32_t iTunesRating() const { return _rating; }
    // Stars as a decimal text: 0, 0.05 … 4.95, 5.
    std::string ToString() const;

private:
    std::int32_t _rating;
};

// Seconds since 1 January 1904, 00:00, taken as the computer's local time. Only the count is
// kept; the date is worked out when asked, so reading a large database makes no time-zone calls.
class iPodDateTime {
public:
    explicit iPodDateTime(std::uint32_t timeStamp = 0) : _timeStamp(timeStamp) {}
    explicit iPodDateTime(platform::TimePoint date);
    platform::TimePoint DateTime() const;
    std::uint32_t TimeStamp() const { return _timeStamp; }

private:
    std::uint32_t _timeStamp;
};

class iPodTrackSize {
public:
    explicit iPodTrackSize(std::uint32_t byteCount = 0) : _trackSize(byteCount) {}
    std::uint32_t ByteCount() const { return _trackSize; }
    std::string ToString() const { return {}; }

private:
    std::uint32_t _trackSize;
};

// Milliseconds, unsigned: a length of 2^31 ms or more stays positive.
class iPodTrackLength {
public:
    explicit iPodTrackLength(std::uint32_t milliseconds = 0) : _trackLengthMSecs(milliseconds) {}
    std::uint32_t Milliseconds() const { return _trackLengthMSecs; }
    std::uint32_t Seconds() const { return _trackLengthMSecs / 1000; }
    std::string ToString() const { return {}; }

private:
    std::uint32_t _trackLengthMSecs;
};
