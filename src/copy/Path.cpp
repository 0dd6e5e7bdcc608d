/*
 * Lists the barred character and probes the disk for a free folder name, reserving nothing, so an
 * answer can go stale before use.
 */
#include "copy/Path.h"

#include "platform/SpecialFolders.h"

namespace Path {

std::vector<std::string> GetInvalidFileNameChars()
{
    return {":"};
}

platform::Result<platform::FolderItem> ReturnUniqueVelistraFolder(const platform::FolderItem &musicFolder)
{
    if (musicFolder.isNull() || !musicFolder.isDirectory())
        return platform::makeError(platform::Error::Code::NotFound, "no Music folder", musicFolder.absolutePath());
    // Gaps are reused: with "Velistra 1" and "Velistra 3" present, n stops at 2.
    for (std::uint64_t n = 1;; ++n) {
        const platform::FolderItem candidate = musicFolder.child("Velistra " + std::to_string(n));
        if (!candidate.exists())
            return candidate;
    }
}

platform::Result<platform::FolderItem> ReturnUniqueVelistraFolder()
{
    return ReturnUniqueVelistraFolder(platform::musicFolder());
}

} // namespace Path
