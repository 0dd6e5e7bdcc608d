#pragma once
// Turns a colon path of a mounted volume ("MYPOD:iPod_Control:Music:F00:ABCD.mp3") into an open
// place on disk without ever leaving the volume. Paths come from device databases, so they are
// hostile until resolved here: no part may be empty, ".", ".." or hold "/" or NUL, every step is
// taken with openat and O_NOFOLLOW from the volume root, and no link is followed on the way or at
// the end. Pure functions over the file system; safe from any thread.

#include "platform/FolderItem.h"
#include "platform/Owners.h"
#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// A mounted volume: the name its colon paths begin with, and where its root lies.
struct Volume {
    std::string name;
    std::filesystem::path root;
    friend bool operator==(const Volume &, const Volume &) = default;
};

// Where a colon path leads: the folder that holds its last part (open), and that part's name as
// it is spelled on disk when it exists, as asked for when it does not. A path naming the volume
// itself ("MYPOD" or "MYPOD:") leads to the root with an empty leaf.
struct ResolvedPath {
    UniqueFd folder;
    std::string leaf;
    bool exists = false;
    std::filesystem::path path;  // for messages and for the caller's folder item
};

// Resolves colonPath against the volumes (the first part names one of them, exactly or else
// without regard to case; every later part likewise inside its folder). One trailing ":" is
// allowed, as a folder's colon path has one. Failures:
//   Refused  — an unsafe or malformed part (empty, ".", "..", "/" or NUL inside), a path
//              longer than PATH_MAX bytes, or a link on the way;
//   NotFound — no such volume, or a folder on the way is missing or not a folder;
//   Io       — the system refused to open a folder on the way.
// A missing last part is not a failure: the result says exists = false.
Result<ResolvedPath> resolveColonPath(std::string_view colonPath, std::span<const Volume> volumes);

// Resolves a colon path below a volume's root folder: "iPod_Control:Music:F00:ABCD.mp3", no
// volume name first and no trailing ":". Parts are checked and looked up as above; an empty path
// is Refused, and a root that is missing, not a folder or a link is NotFound.
Result<ResolvedPath> resolveColonPathUnder(const std::filesystem::path &root, std::string_view colonPath);

// The resolved entry as a folder item for callers that work with paths. It must exist
// (NotFound otherwise) and must not be a link (Refused), so the path stays inside the volume.
Result<FolderItem> resolvedItem(const ResolvedPath &where);

// Opens the resolved entry for reading, without following a final link. Refuses anything that
// is not a regular file (a link, a folder, a FIFO that would block, a device node).
Result<UniqueFd> openResolvedForReading(const ResolvedPath &where);

// The resolved entry's length in bytes; 0 for anything that is not a regular file, so a link
// says nothing about what it points at.
Result<std::uint64_t> resolvedLength(const ResolvedPath &where);

} // namespace platform
