#pragma once
// Module functions for the names the copy engine makes: the characters a tag may not bring into
// a name, and the default destination folder. Safe from any thread.

#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <string>
#include <vector>

namespace Path {

// The separator of the file-name pattern, the one character a tag value may not keep: ":".
std::vector<std::string> GetInvalidFileNameChars();

// The first "Velistra N" (N = 1, 2, …) in the Music folder that does not exist yet. Not created
// here: the page that asks creates it. Fails when there is no Music folder.
platform::Result<platform::FolderItem> ReturnUniqueVelistraFolder(const platform::FolderItem &musicFolder);
platform::Result<platform::FolderItem> ReturnUniqueVelistraFolder();

} // namespace Path
