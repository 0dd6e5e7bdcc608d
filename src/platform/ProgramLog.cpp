/*
 * Holds one process-wide sink behind a mutex.
 */
#include "platform/ProgramLog.h"

#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
ProgramLogSink g_sink;
} // namespace

void installProgramLog(ProgramLogSink sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

void logToProgramLog(const std::string &text)
{
    ProgramLogSink sink;
    {
        std::lock_guard lock(g_mutex);
        // The copy is called after the lock ends, so a sink may itself log without deadlock.
        sink = g_sink;
    }
    if (sink)
        sink(text);
}

} // namespace platform
