#include "platform/ColonPath.h"

#include "platform/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {

std::shared_ptr<const UniqueFd> OpenFolders::find(const std::string &key, std::filesystem::path &path) const
{
    const std::lock_guard lock(m_mutex);
    const auto held = m_held.find(key);
    if (held == m_held.end())
        return nullptr;
    path = held->second.path;
    return held->second.folder;
}

void OpenFolders::keep(const std::string &key, std::shared_ptr<const UniqueFd> folder,
                       const std::filesystem::path &path)
{
    const std::lock_guard lock(m_mutex);
    if (m_held.size() >= m_capacity)
        m_held.clear();
    m_held.insert_or_assign(key, Held{std::move(folder), path});
}

namespace {

Error failure(Error::Code code, const std::string &what, const std::filesystem::path &where)
{
    return makeError(code, what, where.string());
}

Error systemFailure(const std::string &what, const std::filesystem::path &where, int err)
{
    return makeError(Error::Code::Io, what + ": " + std::strerror(err), where.string());
}

bool isSafePart(const std::string &part)
{
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos;
}

// The entry of folder spelled exactly as name, else the one equal to it without regard to case
// (the first in byte order when several are, so the choice does not depend on the directory's
// order). No entry: nullopt.
Result<std::optional<std::string>> findEntry(int folder, const std::string &name, const std::filesystem::path &where)
{
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return std::optional<std::string>(name);
    if (errno != ENOENT && errno != ENAMETOOLONG)
        return systemFailure("cannot look up", where / name, errno);

    // A description of its own (not a dup, which shares the read position with the folder a
    // cache may hand to another thread).
    const UniqueDir dir = openDirectoryStream(UniqueFd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!dir)
        return systemFailure("cannot list", where, errno);
    std::optional<std::string> found;
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string candidate = entry->d_name;
        if (candidate == "." || candidate == ".." || !text::equalsIgnoreCase(candidate, name))
            continue;
        if (!found || candidate < *found)
            found = candidate;
    }
    return found;
}

const Volume *findVolume(std::span<const Volume> volumes, const std::string &name)
{
    for (const Volume &v : volumes)
        if (v.name == name)
            return &v;
    for (const Volume &v : volumes)
        if (text::equalsIgnoreCase(v.name, name))
            return &v;
    return nullptr;
}

} // namespace

namespace {

// The longest path the system takes. A device text can be as long as its database, and
// splitting it costs far more than its own size, so a longer one is refused unsplit.
constexpr std::size_t kLongestPath = PATH_MAX;

// The parts of body, each checked; Refused for an overlong path, a NUL anywhere or an unsafe part.
Result<std::vector<std::string>> safeParts(std::string_view body, const std::filesystem::path &shown)
{
    if (body.size() > kLongestPath)
        return failure(Error::Code::Refused, "path longer than " + std::to_string(kLongestPath) + " bytes", shown);
    if (body.find('\0') != std::string_view::npos)
        return failure(Error::Code::Refused, "path holds a NUL character", shown);
    std::vector<std::string> parts = text::split(body, ":");
    for (const std::string &part : parts)
        if (!isSafePart(part))
            return failure(Error::Code::Refused, "unsafe path part \"" + part + "\"", shown);
    return parts;
}

std::filesystem::path shownPath(std::string_view colonPath)
{
    return std::filesystem::path(std::string(colonPath.substr(0, 256)));
}

// Looks up the last part in out's folder (already open) and completes out.
Result<ResolvedPath> resolveLeaf(ResolvedPath out, const std::string &last)
{
    auto leaf = findEntry(out.folderFd(), last, out.path);
    if (!leaf)
        return leaf.error();
    out.exists = leaf.value().has_value();
    out.leaf = out.exists ? *leaf.value() : last;
    out.path /= out.leaf;
    return out;
}

// Walks parts (already checked) down from root, which must be a real folder, not a link. No
// parts lead to root itself with an empty leaf. With folders, the folder holding the last part
// is taken from there under key when held, and kept there when walked to.
Result<ResolvedPath> resolveBelow(const std::filesystem::path &root, std::span<const std::string> parts,
                                  OpenFolders *folders = nullptr, const std::string &key = {})
{
    ResolvedPath out;
    if (folders && !parts.empty()) {
        out.folder = folders->find(key, out.path);
        if (out.folder)
            return resolveLeaf(std::move(out), parts.back());
    }

    out.path = root;
    UniqueFd current(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!current.valid()) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return failure(Error::Code::NotFound, "the volume is gone", root);
        return systemFailure("cannot open the volume", root, errno);
    }

    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto entry = findEntry(current.get(), parts[i], out.path);
        if (!entry)
            return entry.error();
        if (!entry.value())
            return failure(Error::Code::NotFound, "no folder \"" + parts[i] + "\"", out.path);
        const std::filesystem::path next = out.path / *entry.value();
        UniqueFd fd(::openat(current.get(), entry.value()->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid()) {
            // With O_DIRECTORY the kernel reports a link as ENOTDIR, so look at the entry itself.
            const int err = errno;
            struct stat st {};
            if (err == ELOOP || (::fstatat(current.get(), entry.value()->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                 S_ISLNK(st.st_mode)))
                return failure(Error::Code::Refused, "a link on the way", next);
            if (err == ENOTDIR || err == ENOENT)
                return failure(Error::Code::NotFound, "not a folder", next);
            return systemFailure("cannot open folder", next, err);
        }
        current = std::move(fd);
        out.path = next;
    }
    out.folder = std::make_shared<const UniqueFd>(std::move(current));
    if (parts.empty()) {
        out.exists = true;
        return out;
    }
    if (folders)
        folders->keep(key, out.folder, out.path);
    return resolveLeaf(std::move(out), parts.back());
}

// The resolved entry's own status: a final link is looked at, not followed.
Result<struct stat> leafStatus(const ResolvedPath &where)
{
    if (!where.exists)
        return failure(Error::Code::NotFound, "no such file", where.path);
    struct stat st {};
    const char *name = where.leaf.empty() ? "." : where.leaf.c_str();
    if (::fstatat(where.folderFd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return systemFailure("cannot examine", where.path, errno);
    return st;
}

} // namespace

Result<ResolvedPath> resolveColonPath(std::string_view colonPath, std::span<const Volume> volumes, OpenFolders *folders)
{
    const std::filesystem::path shown = shownPath(colonPath);
    std::string_view body = colonPath;
    if (body.size() > 1 && body.back() == ':')
        body.remove_suffix(1);
    auto parts = safeParts(body, shown);
    if (!parts)
        return parts.error();

    const Volume *volume = findVolume(volumes, parts->front());
    if (!volume)
        return failure(Error::Code::NotFound, "no volume named \"" + parts->front() + "\"", shown);
    const auto below = std::span<const std::string>(parts.value()).subspan(1);
    if (!folders || below.empty())
        return resolveBelow(volume->root, below);
    // The key names the folder as asked for, below this volume's root.
    std::string key = volume->root.string();
    for (std::size_t i = 0; i + 1 < below.size(); ++i)
        key.append(1, '\0').append(below[i]);
    return resolveBelow(volume->root, below, folders, key);
}

Result<ResolvedPath> resolveColonPathUnder(const std::filesystem::path &root, std::string_view colonPath)
{
    const std::filesystem::path shown = shownPath(colonPath);
    if (colonPath.empty())
        return failure(Error::Code::Refused, "empty path", shown);
    auto parts = safeParts(colonPath, shown);
    if (!parts)
        return parts.error();
    return resolveBelow(root, parts.value());
}

Result<FolderItem> resolvedItem(const ResolvedPath &where)
{
    auto st = leafStatus(where);
    if (!st)
        return st.error();
    if (S_ISLNK(st->st_mode))
        return failure(Error::Code::Refused, "a link, not a file", where.path);
    return FolderItem(where.path);
}

Result<UniqueFd> openResolvedForReading(const ResolvedPath &where, std::uint64_t *length)
{
    if (!where.exists)
        return failure(Error::Code::NotFound, "no such file", where.path);
    if (where.leaf.empty())
        return failure(Error::Code::Refused, "not a file", where.path);
    // O_NONBLOCK so that a FIFO planted on the device cannot hang the open; it is refused below.
    // On a regular file the flag changes nothing, so it stays.
    UniqueFd fd(::openat(where.folderFd(), where.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ELOOP)
            return failure(Error::Code::Refused, "a link, not a file", where.path);
        return systemFailure("cannot open", where.path, errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return systemFailure("cannot examine", where.path, errno);
    if (!S_ISREG(st.st_mode))
        return failure(Error::Code::Refused, "not a regular file", where.path);
    if (length)
        *length = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

Result<std::uint64_t> resolvedLength(const ResolvedPath &where)
{
    auto st = leafStatus(where);
    if (!st)
        return st.error();
    return S_ISREG(st->st_mode) ? static_cast<std::uint64_t>(st->st_size) : std::uint64_t{0};
}

} // namespace platform
