#include "platform/SmallFile.h"

#include "platform/Owners.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

namespace {

Error openError(const std::filesystem::path &path, int err)
{
    if (err == ENOENT)
        return makeError(Error::Code::NotFound, "missing", path.string());
    if (err == ELOOP)
        return makeError(Error::Code::Refused, "a link, not a file", path.string());
    return makeError(Error::Code::Io, std::string("cannot open: ") + std::strerror(err), path.string());
}

// Opens a regular file for reading. O_NONBLOCK makes the open of a FIFO without a writer return
// at once instead of waiting for one; the type check then refuses it.
Result<UniqueFd> openRegular(const std::filesystem::path &path, struct stat &info)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid())
        return openError(path, errno);
    if (::fstat(fd.get(), &info) != 0)
        return makeError(Error::Code::Io, std::string("cannot inspect: ") + std::strerror(errno), path.string());
    if (!S_ISREG(info.st_mode))
        return makeError(Error::Code::Refused, "not a regular file", path.string());
    return fd;
}

// Reads until end of file or until limitBytes + 1 bytes are held (so the caller can tell a file
// that is exactly limitBytes long from a longer one).
Result<std::vector<std::uint8_t>> readUpTo(int fd, const std::filesystem::path &path, std::uint64_t limitBytes,
                                           std::uint64_t sizeHint)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(sizeHint, limitBytes) + 1));
    std::uint8_t buffer[65536];
    while (bytes.size() <= limitBytes) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limitBytes + 1 - bytes.size()));
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return makeError(Error::Code::Io, std::string("cannot read: ") + std::strerror(errno), path.string());
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

} // namespace

Result<std::vector<std::uint8_t>> readSmallFile(const std::filesystem::path &path, std::uint64_t ceilingBytes)
{
    struct stat info {};
    auto fd = openRegular(path, info);
    if (!fd)
        return fd.error();
    const auto tooLarge = [&] {
        return makeError(Error::Code::Refused, "file larger than " + std::to_string(ceilingBytes) + " bytes",
                         path.string());
    };
    // A sparse file claims its size without taking the space: refuse it before reading a byte.
    if (static_cast<std::uint64_t>(info.st_size) > ceilingBytes)
        return tooLarge();
    auto bytes = readUpTo(fd->get(), path, ceilingBytes, static_cast<std::uint64_t>(info.st_size));
    if (bytes && bytes->size() > ceilingBytes)
        return tooLarge(); // grew while being read
    return bytes;
}

Result<FileHead> readFileHead(const std::filesystem::path &path, std::uint64_t headBytes)
{
    struct stat info {};
    auto fd = openRegular(path, info);
    if (!fd)
        return fd.error();
    auto bytes = readUpTo(fd->get(), path, headBytes, static_cast<std::uint64_t>(info.st_size));
    if (!bytes)
        return bytes.error();
    FileHead head;
    head.isWhole = bytes->size() <= headBytes;
    if (!head.isWhole)
        bytes->resize(static_cast<std::size_t>(headBytes));
    head.bytes = std::move(bytes.value());
    return head;
}

} // namespace platform
