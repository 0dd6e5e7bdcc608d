#pragma once
// The few facts about the running program that the core services need before
// the application object exists: its name, its version text (which names the
// data folder) and its version fields. The application object fills it at
// start-up; until then the built-in values hold. Safe from any thread: readers
// get a copy.

#include <string>

namespace core {

struct AppIdentity {
    // The executable's name; the program calls itself by it in folder and file
    // names.
    std::string programName = "Velistra";
    std::string versionNumber = "10.2 Release 1";
    // The version fields the preference store stamps into every save. Stage
    // codes: 0 development, 1 alpha, 2 beta, 3 final.
    int majorVersion = 10;
    int minorVersion = 2;
    int bugVersion = 0;
    int stageCode = 3;
    int nonReleaseVersion = 1;
    // The long and short version texts that name the trace file.
    std::string longVersion = "10.2 Release 1";
    std::string shortVersion = "10.2.0";
};

AppIdentity currentAppIdentity();
void setAppIdentity(AppIdentity identity);

}  // namespace core
