#pragma once
// A reference to a file or folder that may or may not exist: a value over a filesystem path with
// the few operations the program uses. Nothing here follows a link unless it says so. Safe to use
// from any thread; the file system itself is the only shared state.

#include "platform/Owners.h"
#include "platform/Result.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

class UnfinishedFiles;

class FolderItem {
public:
    FolderItem() = default;
    explicit FolderItem(std::filesystem::path path) : m_path(std::move(path)) {}

    bool isNull() const { return m_path.empty(); }
    const std::filesystem::path &path() const { return m_path; }
    std::string absolutePath() const;
    std::string name() const { return m_path.filename().string(); }

    // A child by plain name. A name holding "/" or NUL, "", "." or ".." gives a null item, so a
    // name from outside can never lead elsewhere.
    FolderItem child(const std::string &name) const;
    FolderItem parent() const { return FolderItem(m_path.parent_path()); }

    bool exists() const;      // the entry itself, a dangling link included
    bool isDirectory() const; // a real folder, not a link to one
    bool isLink() const;
    std::uint64_t length() const; // 0 for anything that is not a regular file
    std::optional<std::chrono::system_clock::time_point> modificationDate() const;

    // Entries in name order, so that walking a folder by position gives the same order each time.
    std::vector<FolderItem> children() const;
    std::size_t count() const { return children().size(); }

    Result<void> createAsFolder(bool withParents = false) const;
    // Removes this entry alone: a file, a link (never its target) or an empty folder.
    Result<void> remove() const;

    // The whole file through readSmallFile: only a regular file, never through a link, at most
    // ceiling bytes.
    Result<std::vector<std::uint8_t>> readAll(std::uint64_t ceiling) const;
    // Whole or absent: writes a temporary file beside this one and renames it over, with the
    // given permission bits. On failure the old file stays as it was.
    Result<void> writeAtomically(std::span<const std::uint8_t> bytes,
                                 std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write) const;
    Result<void> appendText(const std::string &text) const;

    friend bool operator==(const FolderItem &, const FolderItem &) = default;

private:
    std::filesystem::path m_path;
};

// A name for a new entry in a folder that no existing entry has: "name", "name 2", "name 3" …
// (the suffix goes before the extension when keepExtension is set).
FolderItem firstFreeChild(const FolderItem &folder, const std::string &name, bool keepExtension = true);

// Writes all of data to fd, retrying interrupted and partial writes; false on failure (errno
// says why, or is 0 when the descriptor stopped taking bytes).
bool writeAll(int fd, const std::uint8_t *data, std::size_t size);

// Places the finished file `from` under the name `to` only if no entry has that name; `from`
// is gone afterwards. Nothing already at `to` is ever replaced: then the answer is Exists and
// both entries stay as they were. Any other refusal is Io. Both names must lie on one file system.
// The kernel's renameat2(RENAME_NOREPLACE) does it in one step where the file system takes the
// flag; FAT and exFAT (USB sticks) refuse rename flags and link(), so there the name is claimed
// with an empty file made by O_CREAT|O_EXCL and the finished file renamed over that claim. On
// that road another program that removes or replaces the claim in between, within microseconds,
// is not detected; a program that honours existing names never does.
Result<void> placeWithoutReplacing(const std::filesystem::path &from, const std::filesystem::path &to);

// A temporary file beside a destination that removes itself unless committed.
//
// Unnamed asks for a file with no name at all (O_TMPFILE) where the file system makes one: it
// costs one directory entry less than a hidden ".name.xxxxxxxx.part" file and nothing of it is
// left behind even when the program dies mid-copy. Commit then links it in under the
// destination's name. File systems without unnamed files (FAT, exFAT, FUSE) get the hidden name.
//
// Private files (the program's own) are made 0600. Shared files get what cp gives a new file,
// 0666 less the umask, so other accounts, media servers and shares read a copied track as the
// user's other files; the mode is asked for at creation, so a file system that keeps no
// permissions (FAT, exFAT) has nothing to refuse.
class TemporaryFileBeside {
public:
    enum class Naming { Hidden, Unnamed };
    enum class Access { Private, Shared };

    // A hidden temporary file is written down in unfinished (when given) as soon as it is made.
    explicit TemporaryFileBeside(const FolderItem &destination, Naming naming = Naming::Hidden,
                                 Access access = Access::Private, UnfinishedFiles *unfinished = nullptr);
    ~TemporaryFileBeside();
    TemporaryFileBeside(const TemporaryFileBeside &) = delete;
    TemporaryFileBeside &operator=(const TemporaryFileBeside &) = delete;

    // The file for messages: the hidden temporary file, or the destination when it has no name.
    const FolderItem &item() const { return m_temp.isNull() ? m_destination : m_temp; }
    int fd() const { return m_fd.get(); }
    // Closes and puts the file under the destination's name. Replace=false never replaces an
    // existing entry (Exists; see placeWithoutReplacing) and the temporary file is removed.
    Result<void> commit(bool replace = true);
    bool valid() const { return m_fd.valid(); }
    const Error &openError() const { return m_error; }

private:
    bool openHidden(UnfinishedFiles *unfinished);
    Result<void> commitUnnamed(bool replace);

    FolderItem m_destination;
    FolderItem m_temp;
    mode_t m_mode = 0600;
    UniqueFd m_fd;
    bool m_committed = false;
    Error m_error;
};

} // namespace platform
