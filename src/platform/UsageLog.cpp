/*
 * Keeps one process-wide event logger behind a mutex, with a do-nothing fallback while none is
 * installed.
 */
#include "platform/UsageLog.h"

#include <mutex>

namespace platform {

namespace {
class SilentLog final : public UsageLog {
public:
    void LogMessage(const std::string &, const std::string &) override {}
};

std::mutex g_mutex;
std::shared_ptr<UsageLog> g_log;
} // namespace

UsageLog &usageLog()
{
    static SilentLog silent;
    std::lock_guard lock(g_mutex);
    // The reference carries no ownership: a later installUsageLog may destroy the log it refers
    // to.
    return g_log ? *g_log : silent;
}

void installUsageLog(std::shared_ptr<UsageLog> log)
{
    std::lock_guard lock(g_mutex);
    g_log = std::move(log);
}

} // namespace platform
