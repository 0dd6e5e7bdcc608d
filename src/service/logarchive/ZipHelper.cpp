/*
 * Walks a folder tree depth first and registers its regular files as entries of an archive the
 * caller has opened. The first failure ends the walk and is passed up through the recursion,
 * leaving entries already added in the archive for the caller to discard. Nothing is compressed
 * here, since libzip does that when the caller closes the archive.
 */
#include "service/logarchive/ZipHelper.h"

#include <zip.h>

#include <chrono>
#include <filesystem>

namespace ZipHelper {

using platform::Error;
using platform::makeError;

namespace {
constexpr zip_uint32_t kDeflateLevel = 9;

// symlink_status does not follow links, and a failed query gives a type other than regular, so
// such an item is skipped without an error.
bool isRegularFile(const platform::FolderItem &item)
{
    std::error_code ec;
    return std::filesystem::symlink_status(item.path(), ec).type() == std::filesystem::file_type::regular;
}

Error zipError(zip *archive, const std::string &what, const std::string &where)
{
    return makeError(Error::Code::Io, what + ": " + zip_strerror(archive), where);
}
} // namespace

void ArchiveDiscard::operator()(zip *archive) const noexcept
{
    zip_discard(archive);
}

void SourceFree::operator()(zip_source *source) const noexcept
{
    zip_source_free(source);
}

platform::Result<void> ZipFile(zip *archive, const platform::FolderItem &file, const std::string &prefix)
{
    const std::string name = prefix + file.name();
    const auto modified = file.modificationDate();
    if (!modified)
        return makeError(Error::Code::Io, "cannot read the file's date", file.absolutePath());
    // Start 0 and length -1 take the file from its beginning to its end.
    SourceOwner source(zip_source_file(archive, file.absolutePath().c_str(), 0, -1));
    if (!source)
        return zipError(archive, "cannot open the file for the archive", file.absolutePath());
    // The archive takes the source over only when this succeeds; after a failure the owner still
    // frees it. Releasing it earlier would leak it, and not releasing it afterwards would free it
    // twice.
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source.get(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        return zipError(archive, "cannot add the entry", name);
    source.release(); // the archive owns it now
    const auto index64 = static_cast<zip_uint64_t>(index);
    const time_t mtime = std::chrono::system_clock::to_time_t(*modified);
    if (zip_set_file_compression(archive, index64, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
        zip_file_set_mtime(archive, index64, mtime, 0) != 0 ||
        zip_file_set_external_attributes(archive, index64, 0, ZIP_OPSYS_DOS, 0) != 0)
        return zipError(archive, "cannot set the entry's properties", name);
    return {};
}

platform::Result<void> ZipFolder(zip *archive, const platform::FolderItem &folder, const std::string &prefix)
{
    // With an empty prefix, folder "Logs" gives "Logs/", its subfolder "old" gives "Logs/old/",
    // and a file there becomes "Logs/old/a.log".
    const std::string inner = prefix + folder.name() + "/";
    for (const platform::FolderItem &item : folder.children()) {
        // Links go first, so one that points back up the tree cannot make the recursion endless.
        if (item.isLink())
            continue;
        platform::Result<void> added = item.isDirectory()    ? ZipFolder(archive, item, inner)
                                       : isRegularFile(item) ? ZipFile(archive, item, inner)
                                                             : platform::Result<void>();
        if (!added)
            return added;
    }
    return {};
}

} // namespace ZipHelper
