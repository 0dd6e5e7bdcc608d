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
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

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
    std::shared_ptr<const UniqueFd> folder; // shared with an OpenFolders cache that holds it
    std::string leaf;
    bool exists = false;
    std::filesystem::path path; // for messages and for the caller's folder item

    int folderFd() const { return folder ? folder->get() : -1; }
};

// Folders a run of resolutions has already walked to, held open so that the next file in the
// same folder is one lookup away (a copy takes thousands of files from a few dozen folders).
// Each folder was reached with every check of a full walk, and an open folder stays the same
// folder whatever happens to its name. Open folders keep their volume busy, so a cache lives
// only as long as the run that made it. Safe from any thread.
class OpenFolders {
public:
    explicit OpenFolders(std::size_t capacity = 64) : m_capacity(capacity) {}

    // The folder held under key, and its path; null when none is held.
    std::shared_ptr<const UniqueFd> find(const std::string &key, std::filesystem::path &path) const;
    // Holds folder under key; a full cache starts over.
    void keep(const std::string &key, std::shared_ptr<const UniqueFd> folder, const std::filesystem::path &path);

private:
    struct Held {
        std::shared_ptr<const UniqueFd> folder;
        std::filesystem::path path;
    };
    std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Held> m_held;
};

// Resolves colonPath against the volumes (the first part names one of them, exactly or else
// without regard to case; every later part likewise inside its folder). One trailing ":" is
// allowed, as a folder's colon path has one. Failures:
//   Refused  — an unsafe or malformed part (empty, ".", "..", "/" or NUL inside), a path
//              longer than PATH_MAX bytes, or a link on the way;
//   NotFound — no such volume, or a folder on the way is missing or not a folder;
//   Io       — the system refused to open a folder on the way.
// A missing last part is not a failure: the result says exists = false.
// With folders, a folder walked to before is taken from there, and a new one is kept there.
Result<ResolvedPath> resolveColonPath(std::string_view colonPath, std::span<const Volume> volumes,
                                      OpenFolders *folders = nullptr);

// Resolves a colon path below a volume's root folder: "iPod_Control:Music:F00:ABCD.mp3", no
// volume name first and no trailing ":". Parts are checked and looked up as above; an empty path
// is Refused, and a root that is missing, not a folder or a link is NotFound.
Result<ResolvedPath> resolveColonPathUnder(const std::filesystem::path &root, std::string_view colonPath);

// The resolved entry as a folder item for callers that work with paths. It must exist
// (NotFound otherwise) and must not be a link (Refused), so the path stays inside the volume.
Result<FolderItem> resolvedItem(const ResolvedPath &where);

// Opens the resolved entry for reading, without following a final link. Refuses anything that
// is not a regular file (a link, a folder, a FIFO that would block, a device node).
// With length, also tells the file's length when it was opened.
Result<UniqueFd> openResolvedForReading(const ResolvedPath &where, std::uint64_t *length = nullptr);

// The resolved entry's length in bytes; 0 for anything that is not a regular file, so a link
// says nothing about what it points at.
Result<std::uint64_t> resolvedLength(const ResolvedPath &where);

} // namespace platform
