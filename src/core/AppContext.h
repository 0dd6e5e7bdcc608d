#pragma once
// What the running program is and how it is set up, read once at start: its identity (made by
// the build) and the settings (file and environment). Built in main and handed to the
// application object, which hands each page and worker the part it needs. Read-only once built;
// any thread.

#include "core/AppIdentity.h"
#include "platform/Settings.h"
#include "platform/VolumeMonitor.h"

namespace core {

struct AppContext {
    AppIdentity identity;
    platform::Settings settings;
    // Where mounted iPods are looked for: the system's removable mounts and the "Volumes"
    // folders. A test names its own folders and leaves the system's mount table out.
    platform::VolumeMonitor::Options volumeSources;

    // The program's identity and the user's settings (file and environment) as they stand now.
    // A default-made context is the program's identity with the built-in settings and no
    // volume sources at all.
    static AppContext load();
};

} // namespace core
