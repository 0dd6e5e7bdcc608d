#pragma once
// The program's notion of "now", injectable so that tests can fix it, and the local-date texts
// built from it. Safe from any thread.

#include <chrono>
#include <functional>
#include <string>

namespace platform {

using TimePoint = std::chrono::system_clock::time_point;

TimePoint now();
// Replaces the clock (tests); an empty function restores the system clock.
void setClockForTests(std::function<TimePoint()> clock);

struct LocalDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    friend bool operator==(const LocalDateTime &, const LocalDateTime &) = default;
};
LocalDateTime toLocal(TimePoint t);

// "2011-04-05 09:07:03"
std::string sqlDateTime(const LocalDateTime &d);
// "2011-04-05"
std::string sqlDate(const LocalDateTime &d);

} // namespace platform
