#include "devicedb/TrackValues.h"

#include <ctime>

std::string iPodRating::ToString() const
{
    // rating / 20 has at most two decimals for 0..100; written without trailing zeros.
    const int hundredths = _rating * 5;
    std::string text = std::to_string(hundredths / 100);
    const int fraction = hundredths % 100;
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            text += static_cast<char>('0' + fraction % 10);
    }
    return text;
}

namespace {

// Seconds between 1904-01-01 and 1970-01-01.
constexpr std::int64_t Epoch1904To1970 = 2082844800;

// The device counts local wall-clock seconds; the offset of local time at that moment turns
// them into a real instant.
std::int64_t localOffsetAt(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

} // namespace

platform::TimePoint iPodDateTime::DateTime() const
{
    const std::int64_t wall = static_cast<std::int64_t>(_timeStamp) - Epoch1904To1970;
    return platform::TimePoint(std::chrono::seconds(wall - localOffsetAt(wall)));
}

iPodDateTime::iPodDateTime(platform::TimePoint date)
{
    const std::int64_t unix = std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
    _timeStamp = static_cast<std::uint32_t>(unix + localOffsetAt(unix) + Epoch1904To1970);
}
