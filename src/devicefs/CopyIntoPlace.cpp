#include "devicefs/CopyIntoPlace.h"

#include "platform/StopFlag.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

using platform::Error;
using platform::FolderItem;
using platform::makeError;

namespace {

Error writeError(const std::string &what, const FolderItem &item, int err)
{
    return makeError(platform::writeErrorCode(err), what + ": " + std::strerror(err), item.absolutePath());
}

Error tooLong(std::uint64_t length, std::uint64_t longest, const ByteSource &source)
{
    return makeError(Error::Code::Refused,
                     "the file is longer (" + std::to_string(length) + " bytes) than the " + std::to_string(longest) +
                         " bytes it may have",
                     source.where());
}

Error stopError(const ByteSource &source)
{
    return makeError(Error::Code::Stopped, "the copy was stopped", source.where());
}

// Moves the source into the temporary file in blocks of the source's block size, each block whole
// unless it is the last. From a local file the kernel copies the bytes itself (copy_file_range)
// where the two file systems allow it, which spares two copies through our memory; where they do
// not, or where the kernel stops short of the length the file had when opened (some kernels answer
// 0 between file systems), the rest goes through one buffer, made once for the file, with the
// source's reads and write.
class BlockMover {
public:
    BlockMover(ByteSource &source, const platform::TemporaryFileBeside &target, std::uint64_t length)
        : m_source(source), m_target(target), m_length(length), m_kernel(source.descriptor() >= 0)
    {
    }

    // Bytes of the next block, 0 at the end.
    platform::Result<std::size_t> next()
    {
        const std::size_t block = m_source.blockSize();
        std::size_t filled = 0;
        while (filled < block && !m_ended) {
            auto moved = m_kernel ? kernelCopy(block - filled) : bufferedCopy(block - filled);
            if (!moved)
                return moved.error();
            if (moved.value() == kAgain)
                continue; // interrupted, or switched to the buffer
            if (moved.value() == 0)
                m_ended = true;
            filled += moved.value();
            m_done += moved.value();
        }
        return filled;
    }

private:
    static constexpr std::size_t kAgain = static_cast<std::size_t>(-1);

    platform::Result<std::size_t> kernelCopy(std::size_t want)
    {
        const ssize_t n = ::copy_file_range(m_source.descriptor(), nullptr, m_target.fd(), nullptr, want, 0);
        if (n > 0 || (n == 0 && m_done >= m_length))
            return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR)
            return kAgain;
        // A real failure (EIO, ENOSPC, EFBIG …); which side failed is unknown.
        if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF &&
            errno != EPERM)
            return writeError("cannot copy into", m_target.item(), errno);
        m_kernel = false;
        return kAgain;
    }

    platform::Result<std::size_t> bufferedCopy(std::size_t want)
    {
        if (!m_buffer)
            m_buffer = std::make_unique<std::byte[]>(m_source.blockSize());
        auto read = m_source.read(m_buffer.get(), want);
        if (!read)
            return read.error();
        const std::size_t n = read.value();
        if (n > want)
            return makeError(Error::Code::Io, "a read gave more bytes than were asked for", m_source.where());
        if (n > 0 && !platform::writeAll(m_target.fd(), reinterpret_cast<const std::uint8_t *>(m_buffer.get()), n))
            return writeError("cannot write the copy", m_target.item(), errno ? errno : EIO);
        return n;
    }

    ByteSource &m_source;
    const platform::TemporaryFileBeside &m_target;
    std::uint64_t m_length;
    std::uint64_t m_done = 0;
    bool m_kernel;
    bool m_ended = false;
    std::unique_ptr<std::byte[]> m_buffer;
};

} // namespace

platform::Result<void> copyIntoPlace(ByteSource &source, const FolderItem &destination,
                                     const DeviceFileSystem::CopyControl &control)
{
    if (platform::stopRequested(control.stop))
        return stopError(source);
    auto length = source.length();
    if (!length)
        return length.error();
    const std::uint64_t total = length.value();
    if (total > control.longest)
        return tooLong(total, control.longest, source);

    platform::TemporaryFileBeside temp(destination, platform::TemporaryFileBeside::Naming::Unnamed,
                                       platform::TemporaryFileBeside::Access::Shared, control.unfinished);
    if (!temp.valid())
        return temp.openError();
    BlockMover mover(source, temp, total);
    std::uint64_t copied = 0;
    for (;;) {
        if (platform::stopRequested(control.stop))
            return stopError(source);
        auto moved = mover.next();
        if (!moved)
            return moved.error();
        if (moved.value() == 0)
            break;
        copied += moved.value();
        // A file that keeps growing while it is read (a device that keeps sending) ends here, one
        // block past its length at most: what it had when the copy began is the file.
        if (copied > control.longest)
            return tooLong(copied, control.longest, source);
        if (copied > total)
            return makeError(Error::Code::Io,
                             "the file ran past the " + std::to_string(total) + " bytes it had when the copy began",
                             source.where());
        if (control.progress)
            control.progress(copied, total);
    }
    // The read that says "end of file" cannot be told from a device going away or a file cut short
    // under us, so the length decides whether the copy is whole: placing a shorter one would pass
    // a partial file off as the track.
    if (copied < total)
        return makeError(Error::Code::Io,
                         "the file ended after " + std::to_string(copied) + " of " + std::to_string(total) + " bytes",
                         source.where());
    if (platform::stopRequested(control.stop))
        return stopError(source);
    return temp.commit(control.replace == DeviceFileSystem::CopyControl::Replace::Replace);
}
