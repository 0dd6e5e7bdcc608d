#pragma once
// The program's identity: its name, version (as text, as numbers and in the dotted form its
// program identifier carries), program identifier, company and year. Generated once from the
// CMake project's name and version (project(... VERSION major.minor.bug.build): a final release
// numbered build): a default-made AppIdentity is the running program's. The application context
// carries it; a test that needs another name or version makes its own. A value; any thread.

#include "core/AppIdentityValues.h"
#include "core/ProgramVersion.h"

#include <string>

namespace core {

struct AppIdentity {
    // The executable's name; the program calls itself by it in folder and file names.
    std::string programName = VELISTRA_PROGRAM_NAME;
    ProgramVersion version{VELISTRA_VERSION_MAJOR, VELISTRA_VERSION_MINOR, VELISTRA_VERSION_BUG,
                           ProgramVersion::Stage::Final, VELISTRA_VERSION_BUILD};
    // "10.2 Release 1": shown to the user; names the data folder.
    std::string versionNumber = version.text();
    // "KVTRX10.2.0.1": sent with every report to the vendor service.
    std::string programId = VELISTRA_PROGRAM_ID_PREFIX + version.dotted();
    std::string companyName = VELISTRA_COMPANY_NAME;
    std::string programYear = VELISTRA_PROGRAM_YEAR;
    // The version fields the preference store stamps into every save. Stage codes: 0
    // development, 1 alpha, 2 beta, 3 final.
    int majorVersion = version.major;
    int minorVersion = version.minor;
    int bugVersion = version.bug;
    int stageCode = static_cast<int>(version.stage);
    int nonReleaseVersion = version.build;
    // The long and short version texts that name the trace file.
    std::string longVersion = versionNumber;
    std::string shortVersion =
        std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.bug);
};

} // namespace core
