/*
 * Hands out the time from a replaceable clock and turns time points into local calendar fields and
 * zero-padded text.
 */
#include "platform/Clock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
std::function<TimePoint()> g_clock;
} // namespace

TimePoint now()
{
    // The lock is held while g_clock runs, so an installed clock must not call now() or
    // setClockForTests(): the mutex is not recursive.
    std::lock_guard lock(g_mutex);
    return g_clock ? g_clock() : std::chrono::system_clock::now();
}

void setClockForTests(std::function<TimePoint()> clock)
{
    std::lock_guard lock(g_mutex);
    g_clock = std::move(clock);
}

LocalDateTime toLocal(TimePoint t)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    // tm counts years from 1900 and months from 0, so 111 and 3 become 2011 and 4.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string sqlDateTime(const LocalDateTime &d)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    return buffer;
}

std::string sqlDate(const LocalDateTime &d)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buffer;
}

} // namespace platform
