#pragma once
// The user's folders the program reads or writes. Application data follows XDG
// ($XDG_DATA_HOME, else ~/.local/share); Desktop and Music come from Qt's standard locations.
// Music is created when missing. Safe from any thread once the Qt application exists.

#include "platform/FolderItem.h"

namespace platform {

FolderItem homeFolder();
FolderItem applicationDataFolder();
FolderItem desktopFolder();
FolderItem musicFolder();
FolderItem temporaryFolder();

} // namespace platform
