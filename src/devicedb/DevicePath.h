#pragma once
// A ":"-separated device location ("iPod_Control:Music:F00:ABCD.mp3") resolved below a mounted
// volume's root folder. Each part is checked (not empty, not "." or "..", no "/" or NUL) and
// looked up without regard to letter case; the result must lie under the root, links included.
// Pure; safe from any thread.

#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <string>

platform::Result<platform::FolderItem> ResolveColonPath(const platform::FolderItem &root, const std::string &colonPath);
