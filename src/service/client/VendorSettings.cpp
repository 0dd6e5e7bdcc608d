#include "service/client/VendorSettings.h"

#include "core/AppIdentity.h"
#include "platform/Settings.h"

#include <mutex>
#include <optional>

namespace service {

namespace {
std::mutex g_mutex;
std::optional<VendorSettings> g_installed;
} // namespace

VendorSettings VendorSettings::FromPlatformSettings()
{
    const auto &settings = platform::Settings::instance();
    VendorSettings v;
    v.ProgramID = core::currentAppIdentity().programId;
    v.LongVersion = core::currentAppIdentity().longVersion;
    v.ServerUrl = settings.text("ServerUrl");
    v.CompanyKey = settings.text("CompanyKey");
    v.ServerLoggingOnHVX = settings.flag("ServerLoggingOnHVX");
    return v;
}

VendorSettings VendorSettings::Current()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_installed)
            return *g_installed;
    }
    return FromPlatformSettings();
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
