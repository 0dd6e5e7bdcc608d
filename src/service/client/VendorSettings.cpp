/*
 * Keeps one process-wide settings value behind a mutex and hands out copies, so a caller's
 * snapshot stays unchanged when others are installed.
 */
#include "service/client/VendorSettings.h"

#include <mutex>
#include <optional>

namespace service {

namespace {
std::mutex g_mutex;
std::optional<VendorSettings> g_installed;
} // namespace

VendorSettings VendorSettings::Current()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_installed)
            return *g_installed;
    }
    // The defaults need no shared state, hence no lock.
    return {};
}

void VendorSettings::Install(VendorSettings settings)
{
    std::lock_guard lock(g_mutex);
    g_installed = std::move(settings);
}

void VendorSettings::Uninstall()
{
    std::lock_guard lock(g_mutex);
    g_installed.reset();
}

} // namespace service
