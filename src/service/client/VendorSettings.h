#pragma once
// The application settings the vendor service client reads: program id, version texts,
// service address, vendor key, logging switch. Defaults come from platform::Settings and the
// program's own values; the application object installs its own once at start. Any thread.

#include "core/AppIdentity.h"

#include <string>

namespace service {

struct VendorSettings {
    std::string ProgramID = core::AppIdentity{}.programId;
    std::string LongVersion = core::AppIdentity{}.longVersion;
    std::string XMLRPCVersion;
    std::string ServerUrl;
    std::string CompanyKey; // a secret of the vendor's: sent, never logged
    bool ServerLoggingOnHVX = true;

    static VendorSettings FromPlatformSettings();
    // The installed settings, else FromPlatformSettings() as they stand now.
    static VendorSettings Current();
    static void Install(VendorSettings settings);
    static void Uninstall();
};

} // namespace service
