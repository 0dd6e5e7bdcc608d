/*
 * Keeps one process-wide identity behind a mutex; readers get a copy, which a later set does not
 * change.
 */
#include "core/AppIdentity.h"

#include <mutex>

namespace core {

namespace {
std::mutex g_mutex;
AppIdentity &stored()
{
    static AppIdentity identity;
    return identity;
}
} // namespace

AppIdentity currentAppIdentity()
{
    std::lock_guard lock(g_mutex);
    return stored();
}

void setAppIdentity(AppIdentity identity)
{
    std::lock_guard lock(g_mutex);
    stored() = std::move(identity);
}

} // namespace core
