/*
 * Holds the process-wide script host behind a mutex; callers get shared ownership, so theirs
 * survives a later replacement.
 */
#include "itunes/ScriptHost.h"

#include <mutex>

namespace itunes {

namespace {
std::mutex g_mutex;
std::shared_ptr<ScriptHost> g_host;
} // namespace

void installScriptHost(std::shared_ptr<ScriptHost> host)
{
    std::lock_guard lock(g_mutex);
    g_host = std::move(host);
}

std::shared_ptr<ScriptHost> scriptHost()
{
    std::lock_guard lock(g_mutex);
    return g_host;
}

} // namespace itunes
