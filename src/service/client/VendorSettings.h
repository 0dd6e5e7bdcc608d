#pragma once
// The application settings the vendor service client reads: program id, version texts,
// service address, vendor key, logging switch. The application object installs its own, from
// its context, once at start; until then the program's own identity and no service address
// (nothing is sent). Any thread.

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

    // The installed settings, else the defaults above.
    static VendorSettings Current();
    static void Install(VendorSettings settings);
    static void Uninstall();
};

} // namespace service
