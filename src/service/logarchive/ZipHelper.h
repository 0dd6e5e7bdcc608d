#pragma once
// Puts a folder tree into an open zip archive, file by file: each entry named prefix + the
// folder's name + "/" + the path below it, deflated at level 9, stamped with the file's
// modification time. Folders get no entry of their own; links and special files are skipped.
// The archive reads each file when it is finished (zip_close), in bounded chunks. Any thread.

#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <string>

struct zip;

namespace ZipHelper {

platform::Result<void> ZipFolder(zip *archive, const platform::FolderItem &folder, const std::string &prefix);
platform::Result<void> ZipFile(zip *archive, const platform::FolderItem &file, const std::string &prefix);

} // namespace ZipHelper
