#pragma once
// The program name, the per-version data folder and the dotted version
// comparison. Stateless; safe from any thread.

#include "core/AppIdentity.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <string>
#include <string_view>

namespace core::AppHelper {

// The executable's name, whole ("Velistra").
std::string Name(const AppIdentity &app = AppIdentity{});

// The per-version data folder: <XDG data folder>/<Name> <VersionNumber>, made
// with its parents when missing. A failure to make it is not repeated here: the
// start-up road learns of it once through CreateApplicationData and tells the
// user.
platform::FolderItem ApplicationData(const AppIdentity &app = AppIdentity{});
platform::Result<platform::FolderItem> CreateApplicationData(const AppIdentity &app = AppIdentity{});
// The data folder's "Unfinished Copies": the records of the temporary files copy runs make
// (platform::UnfinishedFiles); not made here.
platform::FolderItem UnfinishedCopiesFolder(const AppIdentity &app = AppIdentity{});

// True when version1 is not newer than version2: both split at ".", missing
// parts count as 0, each part read as the number at its start ("2b" → 2, "beta"
// → 0), compared from the left.
bool IsVersion1LessThanOrEqual(std::string_view version1, std::string_view version2);

} // namespace core::AppHelper
