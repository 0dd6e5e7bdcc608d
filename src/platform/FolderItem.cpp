/*
 * Inspects, lists, creates, deletes and writes file system entries, and puts finished files in
 * place so that a reader does not meet a half-written one. The writing path goes through
 * TemporaryFileBeside: its constructor opens a file in the destination's folder, the caller fills
 * the descriptor, and commit gives it the final name by rename or link. An empty m_temp means the
 * open file has no name yet, and that decides how commit and the destructor proceed. Until
 * m_committed is set, the destructor removes a temporary name. Failures come back as results
 * carrying the system's error text.
 */
#include "platform/FolderItem.h"

#include "platform/SmallFile.h"
#include "platform/UnfinishedFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace platform {

namespace {
// The default for err is read at the call, so ioError has to come straight after the failing
// system call. Callers that clean up first save errno and pass it in.
Error ioError(const std::string &what, const fs::path &path, int err = errno)
{
    return makeError(writeErrorCode(err), what + ": " + std::strerror(err), path.string());
}

} // namespace

bool writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that moves nothing will not move anything on the next try either.
        if (n <= 0)
            return false;
        // A partial write moves on by what was taken: if 6 of 10 bytes went out, the next call
        // starts at offset 6 with 4 left.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string FolderItem::absolutePath() const
{
    std::error_code ec;
    const fs::path abs = fs::absolute(m_path, ec);
    // Normalising works on the text alone: "a/link/../b" becomes "a/b" without looking where link
    // points. If no absolute path can be made, the stored path is used.
    return (ec ? m_path : abs).lexically_normal().string();
}

FolderItem FolderItem::child(const std::string &name) const
{
    // Joining a path with an absolute name would discard the folder, which refusing "/" prevents.
    // A null folder is refused too, or the child would land in the working directory.
    if (isNull() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    return FolderItem(m_path / name);
}

bool FolderItem::exists() const
{
    std::error_code ec;
    // A status that cannot be read, for instance because a parent folder denies access, has no
    // type and counts as not existing.
    return !isNull() && fs::exists(fs::symlink_status(m_path, ec));
}

bool FolderItem::isDirectory() const
{
    std::error_code ec;
    return !isNull() && fs::is_directory(fs::symlink_status(m_path, ec));
}

bool FolderItem::isLink() const
{
    std::error_code ec;
    return !isNull() && fs::is_symlink(fs::symlink_status(m_path, ec));
}

std::uint64_t FolderItem::length() const
{
    struct stat st {};
    if (isNull() || ::lstat(m_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::chrono::system_clock::time_point> FolderItem::modificationDate() const
{
    struct stat st {};
    if (isNull() || ::lstat(m_path.c_str(), &st) != 0)
        return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                 std::chrono::nanoseconds(st.st_mtim.tv_nsec));
}

std::vector<FolderItem> FolderItem::children() const
{
    std::vector<FolderItem> items;
    if (!isDirectory())
        return items;
    std::error_code ec;
    // An error while opening or advancing ends the loop without a throw, and the entries gathered
    // so far are returned.
    for (fs::directory_iterator it(m_path, ec), end; !ec && it != end; it.increment(ec))
        items.emplace_back(it->path());
    // Names compare byte by byte, so "track 10" comes before "track 2" and "B" before "a".
    std::sort(items.begin(), items.end(),
              [](const FolderItem &a, const FolderItem &b) { return a.m_path.filename() < b.m_path.filename(); });
    return items;
}

Result<void> FolderItem::createAsFolder(bool withParents) const
{
    if (isNull())
        return makeError(Error::Code::Failed, "no folder given");
    std::error_code ec;
    if (withParents)
        fs::create_directories(m_path, ec);
    else
        fs::create_directory(m_path, ec);
    if (ec)
        return makeError(Error::Code::Io, "cannot create folder: " + ec.message(), m_path.string());
    // Creation reports no error when the name is already a link to a folder; isDirectory does not
    // follow links and turns that case into a failure.
    if (!isDirectory())
        return makeError(Error::Code::Io, "not a folder", m_path.string());
    return {};
}

Result<void> FolderItem::remove() const
{
    if (isNull())
        return {};
    // An entry that is already gone counts as removed, so repeating the call succeeds.
    if (::unlink(m_path.c_str()) == 0 || errno == ENOENT)
        return {};
    // unlink refuses a folder with EISDIR on Linux and EPERM by POSIX, and rmdir then takes over.
    // It refuses a folder that still has entries, so contents are not deleted along with it.
    if ((errno == EISDIR || errno == EPERM) && ::rmdir(m_path.c_str()) == 0)
        return {};
    return ioError("cannot delete", m_path);
}

Result<std::vector<std::uint8_t>> FolderItem::readAll(std::uint64_t ceiling) const
{
    return readSmallFile(m_path, ceiling);
}

Result<void> FolderItem::writeAtomically(std::span<const std::uint8_t> bytes, fs::perms mode) const
{
    TemporaryFileBeside temp(*this);
    if (!temp.valid())
        return temp.openError();
    // The order matters: fsync comes before the rename in commit, because otherwise a power loss
    // could leave the final name on a file whose bytes never reached the disk. fchmod sets the
    // exact mode, which the umask does not narrow. On failure temp's destructor removes the hidden
    // file and the old one is untouched.
    if (::fchmod(temp.fd(), static_cast<mode_t>(mode)) != 0 || !writeAll(temp.fd(), bytes.data(), bytes.size()) ||
        ::fsync(temp.fd()) != 0)
        return ioError("cannot write", temp.item().path());
    return temp.commit(true);
}

Result<void> FolderItem::appendText(const std::string &text) const
{
    // O_APPEND makes the kernel seek to the end for each write, so appends from several
    // descriptors do not overwrite one another. A link as the last path component is refused.
    UniqueFd fd(::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return ioError("cannot open for appending", m_path);
    if (!writeAll(fd.get(), reinterpret_cast<const std::uint8_t *>(text.data()), text.size()))
        return ioError("cannot append", m_path);
    return {};
}

// Returns a null item when name is not a plain child name. The name is found free but not
// reserved, so the caller still has to create the entry in a way that fails if it exists.
FolderItem firstFreeChild(const FolderItem &folder, const std::string &name, bool keepExtension)
{
    FolderItem candidate = folder.child(name);
    if (candidate.isNull() || !candidate.exists())
        return candidate;
    std::string stem = name, extension;
    const auto dot = name.rfind('.');
    // A leading dot does not start an extension: ".config" becomes ".config 2", while "song.mp3"
    // becomes "song 2.mp3" and "a.tar.gz" becomes "a.tar 2.gz".
    if (keepExtension && dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    for (int n = 2;; ++n) {
        candidate = folder.child(stem + " " + std::to_string(n) + extension);
        if (!candidate.exists())
            return candidate;
    }
}

namespace {
// The destination's name, cut so that "." + it + ".xxxxxxxx.part" stays within the 255 bytes a
// name may have; the cut falls between UTF-8 characters.
std::string temporaryStem(std::string name)
{
    // The fixed parts take 15 bytes, which leaves 240 for the name.
    constexpr std::size_t kLongest = 255 - std::char_traits<char>::length("..xxxxxxxx.part");
    if (name.size() <= kLongest)
        return name;
    std::size_t cut = kLongest;
    // name[cut] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back to that character's first byte.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    name.resize(cut);
    return name;
}

// The folder a destination lies in.
fs::path folderOf(const FolderItem &destination)
{
    const fs::path dir = destination.path().parent_path();
    // A bare file name has an empty parent path, which open would refuse, so the working directory
    // is named explicitly.
    return dir.empty() ? fs::path(".") : dir;
}

// A hidden temporary name beside destination: ".name.xxxxxxxx.part". Names need only differ
// from each other; whoever takes one does so with O_EXCL or link, which never replace.
fs::path hiddenName(const FolderItem &destination)
{
    // One generator per thread needs no lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<std::uint32_t>(generator()));
    std::string name = "."; // built piece by piece: gcc 12 misreads "." + std::string&& (-Wrestrict)
    name += temporaryStem(destination.name());
    name += suffix;
    return folderOf(destination) / name;
}

// Unnamed files are linked in through /proc/self/fd, which a container may not have.
bool canLinkUnnamed()
{
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    return procMounted;
}
} // namespace

// Does not throw when the file cannot be opened: valid() is then false and the reason is kept for
// openError() and commit(). The unnamed file is tried first if asked for, and a refusal falls
// through to the hidden one.
TemporaryFileBeside::TemporaryFileBeside(const FolderItem &destination, Naming naming, Access access,
                                         UnfinishedFiles *unfinished)
    : m_destination(destination), m_mode(access == Access::Shared ? 0666 : 0600)
{
    const fs::path dir = folderOf(destination);
    if (naming == Naming::Unnamed && canLinkUnnamed()) {
        m_fd.reset(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, m_mode));
        if (m_fd.valid())
            return;
        // EOPNOTSUPP (or EISDIR on old kernels): this file system names every file. Any other
        // refusal comes back from the hidden file too.
    }
    if (!openHidden(unfinished))
        m_error = ioError("cannot create temporary file", dir);
}

bool TemporaryFileBeside::openHidden(UnfinishedFiles *unfinished)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate = hiddenName(m_destination);
        m_fd.reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, m_mode));
        if (m_fd.valid()) {
            m_temp = FolderItem(candidate);
            // The absolute path keeps the record right if the working directory changes later.
            if (unfinished)
                unfinished->made(fs::absolute(candidate));
            return true;
        }
        // Another name helps only when this one was taken; a missing folder or a full disk would
        // refuse the next attempt as well.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

TemporaryFileBeside::~TemporaryFileBeside()
{
    // An unnamed file that was not linked disappears with this close. A hidden one needs the
    // unlink, also when commit failed halfway.
    m_fd.reset();
    if (!m_committed && !m_temp.isNull())
        ::unlink(m_temp.path().c_str());
}

Result<void> TemporaryFileBeside::commit(bool replace)
{
    if (!m_fd.valid())
        return m_error;
    if (m_temp.isNull())
        return commitUnnamed(replace);
    // Some file systems report a failed write only at close, so the file is closed while the
    // destination is still untouched.
    if (m_fd.close() != 0)
        return ioError("cannot close", m_temp.path());
    if (replace) {
        if (::rename(m_temp.path().c_str(), m_destination.path().c_str()) != 0)
            return ioError("cannot rename into place", m_destination.path());
    } else if (auto placed = placeWithoutReplacing(m_temp.path(), m_destination.path()); !placed) {
        return placed; // the destructor removes the temporary file
    }
    m_committed = true;
    return {};
}

// With replace, the file first gets a hidden name and m_temp is set, so the call back into commit
// takes the rename branch and does not return here. Without replace, linkat itself fails if the
// destination exists, so checking and placing are one step.
Result<void> TemporaryFileBeside::commitUnnamed(bool replace)
{
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd.get());
    const fs::path &to = m_destination.path();
    if (replace) {
        // A link never replaces; link under a hidden name first and rename that over the
        // destination.
        for (int attempt = 0; attempt < 16 && m_temp.isNull(); ++attempt) {
            const fs::path candidate = hiddenName(m_destination);
            // The /proc entry is a symbolic link to the open file; AT_SYMLINK_FOLLOW links the
            // file behind it rather than the entry.
            if (::linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                m_temp = FolderItem(candidate);
            else if (errno != EEXIST)
                return ioError("cannot link into place", to);
        }
        // All sixteen names were taken, so that error is passed explicitly.
        if (m_temp.isNull())
            return ioError("cannot link into place", to, EEXIST);
        return commit(true);
    }

    if (::linkat(AT_FDCWD, self, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST)
            return makeError(Error::Code::Exists, "the name is taken", to.string());
        return ioError("cannot move into place", to);
    }
    struct stat ours {};
    // The identity has to be read before close, while the descriptor still exists. The close in
    // turn has to follow the link, which reached the file through that descriptor.
    const bool known = ::fstat(m_fd.get(), &ours) == 0;
    if (m_fd.close() != 0) {
        const int err = errno;
        // The bytes may not all have arrived; take back the name while it is still our file.
        struct stat now {};
        // Device and inode together identify the file; if another file has taken the name since,
        // it is left alone.
        if (known && ::lstat(to.c_str(), &now) == 0 && now.st_dev == ours.st_dev && now.st_ino == ours.st_ino)
            ::unlink(to.c_str());
        return ioError("cannot close", to, err);
    }
    m_committed = true;
    return {};
}

Result<void> placeWithoutReplacing(const fs::path &from, const fs::path &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno == EEXIST)
        return makeError(Error::Code::Exists, "the name is taken", to.string());
    // EINVAL means the file system does not take the flag and ENOSYS that the kernel lacks the
    // call; other errors would hit the fallback too.
    if (errno != EINVAL && errno != ENOSYS)
        return ioError("cannot move into place", to);

    // The file system takes no rename flags: claim the name, then rename over our own claim.
    UniqueFd claim(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!claim.valid()) {
        if (errno == EEXIST)
            return makeError(Error::Code::Exists, "the name is taken", to.string());
        return ioError("cannot claim the name", to);
    }
    struct stat claimed {};
    const bool known = ::fstat(claim.get(), &claimed) == 0;
    claim.reset();
    if (::rename(from.c_str(), to.c_str()) != 0) {
        // lstat and unlink may overwrite errno, so the rename's error is saved for the message.
        const int err = errno;
        // Take back the claim only while it is still our own empty file.
        struct stat now {};
        // The size is checked as well as the identity: if another program has written into the
        // claimed file, its data stays.
        if (known && ::lstat(to.c_str(), &now) == 0 && now.st_dev == claimed.st_dev && now.st_ino == claimed.st_ino &&
            now.st_size == 0)
            ::unlink(to.c_str());
        return ioError("cannot move into place", to, err);
    }
    return {};
}

} // namespace platform
