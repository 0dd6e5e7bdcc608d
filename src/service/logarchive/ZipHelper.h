#pragma once
// Puts a folder tree into an open zip archive, file by file: each entry named prefix + the
// folder's name + "/" + the path below it, deflated at level 9, stamped with the file's
// modification time. Folders get no entry of their own; links and special files are skipped.
// The archive reads each file when it is finished (zip_close), in bounded chunks. Any thread.

#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <memory>
#include <string>

struct zip;
struct zip_source;

namespace ZipHelper {

// Owners of the libzip handles, taken on the line that obtains them. An archive's owner discards
// it, writing nothing; a finished archive is written by zip_close, after which it is released.
// A source's owner frees it until an archive has taken it over.
struct ArchiveDiscard {
    void operator()(zip *archive) const noexcept;
};
using ArchiveOwner = std::unique_ptr<zip, ArchiveDiscard>;
struct SourceFree {
    void operator()(zip_source *source) const noexcept;
};
using SourceOwner = std::unique_ptr<zip_source, SourceFree>;

platform::Result<void> ZipFolder(zip *archive, const platform::FolderItem &folder, const std::string &prefix);
platform::Result<void> ZipFile(zip *archive, const platform::FolderItem &file, const std::string &prefix);

} // namespace ZipHelper
