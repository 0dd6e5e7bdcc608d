/*
 * Turns a colon-separated device path into an existing item below root. It walks down one name at
 * a time, then compares resolved paths to confirm that the result is still inside the volume.
 * Failures are returned as Refused or NotFound errors.
 */
#include "devicedb/DevicePath.h"

#include "platform/Text.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;
using platform::Error;

platform::Result<platform::FolderItem> ResolveColonPath(const platform::FolderItem &root, const std::string &colonPath)
{
    if (root.isNull() || !root.isDirectory())
        return platform::makeError(Error::Code::NotFound, "no volume folder", root.absolutePath());
    if (colonPath.empty())
        return platform::makeError(Error::Code::Refused, "empty device path");
    platform::FolderItem current = root;
    for (const std::string &part : text::split(colonPath, ":")) {
        // Each part must be one plain name: "..", or a slash inside a part, could step out of the
        // current folder.
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos ||
            part.find('\0') != std::string::npos)
            return platform::makeError(Error::Code::Refused, "unsafe device path", colonPath);
        // The exact spelling is tried first; the folder is listed only when that fails.
        platform::FolderItem next = current.child(part);
        if (!next.exists()) {
            // Devices keep their folders in one letter case and the database may name them in another.
            for (const platform::FolderItem &entry : current.children())
                if (text::equalsIgnoreCase(entry.name(), part)) {
                    next = entry;
                    break;
                }
        }
        if (!next.exists())
            return platform::makeError(Error::Code::NotFound, "no such file on the device", colonPath);
        current = next;
    }
    std::error_code ec;
    // Canonical paths have symbolic links resolved, so a link leading elsewhere shows up although
    // every name passed the checks above.
    const fs::path base = fs::canonical(root.path(), ec);
    const fs::path target = ec ? fs::path() : fs::canonical(current.path(), ec);
    if (ec)
        return platform::makeError(Error::Code::NotFound, "device path cannot be resolved", colonPath);
    const auto rel = target.lexically_relative(base);
    // For base /mnt/a and target /mnt/b/x the relative path is ../b/x, which is refused.
    if (rel.empty() || *rel.begin() == "..")
        return platform::makeError(Error::Code::Refused, "device path leaves the volume", colonPath);
    return current;
}
