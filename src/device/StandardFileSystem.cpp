#include "device/StandardFileSystem.h"

#include "device/SysInfoDeviceInfo.h"
#include "platform/Exceptions.h"
#include "platform/VolumeMonitor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using platform::FolderItem;

namespace {

platform::Error systemError(const std::string &what, const FolderItem &item, int err)
{
    return platform::makeError(platform::Error::Code::Io, what + ": " + std::strerror(err), item.path().string());
}

platform::Error writeError(const std::string &what, const FolderItem &item, int err)
{
    return platform::makeError(platform::writeErrorCode(err), what + ": " + std::strerror(err), item.path().string());
}

platform::Error tooLong(std::uint64_t length, std::uint64_t longest, const FolderItem &from)
{
    return platform::makeError(platform::Error::Code::Refused,
                               "the file is longer (" + std::to_string(length) + " bytes) than the " +
                                   std::to_string(longest) + " bytes it may have",
                               from.absolutePath());
}

platform::Error stopError(const std::string &devicePath)
{
    return platform::makeError(platform::Error::Code::Stopped, "the copy was stopped", devicePath);
}

// Moves a file in blocks of StandardFileSystem::kBlockSize, each block whole unless it is the
// last. The kernel copies the bytes itself (copy_file_range) where the two file systems allow
// it, which spares two copies through our memory; where they do not, or where the kernel stops
// short of the length the file had when opened (some kernels answer 0 between file systems),
// the rest goes through one buffer with read and write.
class BlockCopier {
public:
    BlockCopier(int source, int target, std::uint64_t length) : m_source(source), m_target(target), m_length(length) {}

    // Bytes of the next block, 0 at the end or on failure.
    std::size_t next()
    {
        std::size_t filled = 0;
        while (filled < StandardFileSystem::kBlockSize && !failed() && !m_ended) {
            const std::size_t want = StandardFileSystem::kBlockSize - filled;
            const ssize_t n = m_kernel ? kernelCopy(want) : bufferedCopy(want);
            if (n < 0)
                continue; // switched to the buffer, or failed
            if (n == 0) {
                m_ended = true;
                break;
            }
            filled += static_cast<std::size_t>(n);
            m_done += static_cast<std::uint64_t>(n);
        }
        return failed() ? 0 : filled;
    }
    bool failed() const { return m_error != 0; }
    bool readFailed() const { return m_readFailed; }
    int error() const { return m_error; }

private:
    ssize_t kernelCopy(std::size_t want)
    {
        const ssize_t n = ::copy_file_range(m_source, nullptr, m_target, nullptr, want, 0);
        if (n > 0 || (n == 0 && m_done >= m_length))
            return n;
        if (n < 0 && errno == EINTR)
            return -1;
        if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF &&
            errno != EPERM) {
            m_error = errno; // a real failure (EIO, ENOSPC, EFBIG …); which side is unknown
            return -1;
        }
        m_kernel = false;
        return -1;
    }

    ssize_t bufferedCopy(std::size_t want)
    {
        if (!m_buffer)
            m_buffer = std::make_unique<std::uint8_t[]>(StandardFileSystem::kBlockSize);
        const ssize_t n = ::read(m_source, m_buffer.get(), want);
        if (n < 0) {
            if (errno != EINTR) {
                m_error = errno;
                m_readFailed = true;
            }
            return -1;
        }
        if (n > 0 && !platform::writeAll(m_target, m_buffer.get(), static_cast<std::size_t>(n))) {
            m_error = errno ? errno : EIO;
            return -1;
        }
        return n;
    }

    int m_source, m_target;
    std::uint64_t m_length;
    std::uint64_t m_done = 0;
    bool m_kernel = true;
    bool m_ended = false;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    int m_error = 0;
    bool m_readFailed = false;
};

} // namespace

StandardFileSystem::StandardFileSystem(std::string name, std::string iTunesFolderPath,
                                       std::string iPodControlFolderPath, std::string artworkFolderPath,
                                       std::string photoFolderPath)
    : DeviceFileSystem(':', std::move(name), std::move(iTunesFolderPath), std::move(iPodControlFolderPath),
                       std::move(artworkFolderPath), std::move(photoFolderPath))
{
}

StandardFileSystem::StandardFileSystem(const FolderItem &volume, std::string name, std::string iTunesFolderPath,
                                       std::string iPodControlFolderPath, std::string artworkFolderPath,
                                       std::string photoFolderPath)
    : StandardFileSystem(std::move(name), std::move(iTunesFolderPath), std::move(iPodControlFolderPath),
                         std::move(artworkFolderPath), std::move(photoFolderPath))
{
    _volume = volume;
    DriveLetter = GetVolumeName(volume);
}

StandardFileSystem::StandardFileSystem(const StandardFileSystem &other) : DeviceFileSystem(other) {}

platform::Result<platform::ResolvedPath> StandardFileSystem::resolve(const std::string &path,
                                                                     platform::OpenFolders *folders) const
{
    // Only this file system's own volume can be named: a path may not wander to another one.
    if (_volume.isNull())
        return platform::makeError(platform::Error::Code::NotFound, "no volume behind this file system", path);
    const platform::Volume volumes[] = {{DriveLetter, _volume.path()}};
    return platform::resolveColonPath(path, volumes, folders);
}

platform::Result<void> StandardFileSystem::CopyFileFromDevice(const std::string &devicePath,
                                                              const FolderItem &destination,
                                                              const CopyControl &control) const
{
    const auto stopped = [&] { return control.stop && control.stop->load(); };
    if (stopped())
        return stopError(devicePath);
    auto where = resolve(devicePath, control.folders);
    if (!where)
        return where.error();
    std::uint64_t total = 0;
    auto opened = platform::openResolvedForReading(where.value(), &total);
    if (!opened)
        return opened.error();
    const platform::UniqueFd source = std::move(opened).value();
    const FolderItem from(where.value().path);
    if (total > control.longest)
        return tooLong(total, control.longest, from);
    if (total > kBlockSize)
        ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    platform::TemporaryFileBeside temp(destination, platform::TemporaryFileBeside::Naming::Unnamed,
                                       platform::TemporaryFileBeside::Access::Shared, control.unfinished);
    if (!temp.valid())
        return temp.openError();

    std::uint64_t copied = 0;
    BlockCopier copier(source.get(), temp.fd(), total);
    for (;;) {
        if (stopped())
            return stopError(devicePath);
        const std::size_t n = copier.next();
        if (copier.failed())
            return copier.readFailed() ? systemError("cannot read", from, copier.error())
                                       : writeError("cannot copy into", temp.item(), copier.error());
        if (n == 0)
            break;
        copied += n;
        // A file that keeps growing while it is read (a device that keeps sending) ends
        // here, one block past its limit at most.
        if (copied > control.longest)
            return tooLong(copied, control.longest, from);
        if (control.progress)
            control.progress(copied, total);
    }
    // A file that ended before the length it had when opened was cut short under us (a device
    // going away, another program truncating it); placing it would pass a partial file off as
    // the track.
    if (copied < total)
        return platform::makeError(platform::Error::Code::Io,
                                   "the file ended after " + std::to_string(copied) + " of " + std::to_string(total) +
                                       " bytes",
                                   from.absolutePath());
    if (stopped())
        return stopError(devicePath);
    return temp.commit(control.replace == CopyControl::Replace::Replace);
}

std::unique_ptr<StandardFileSystem> StandardFileSystem::GetDeviceByDrive(const FolderItem &volume) const
{
    if (!IsiPodVolume(volume))
        return nullptr;
    auto device = std::make_unique<StandardFileSystem>(*this);
    device->_volume = volume;
    device->DriveLetter = GetVolumeName(volume);
    return device;
}

platform::Result<bool> StandardFileSystem::FileExists(const std::string &path) const
{
    auto where = resolve(path);
    if (!where)
        return where.error();
    return where.value().exists;
}

platform::Result<std::uint64_t> StandardFileSystem::GetFileLength(const std::string &path) const
{
    auto where = resolve(path);
    if (!where)
        return where.error();
    if (!where.value().exists)
        return std::uint64_t{0};
    return platform::resolvedLength(where.value());
}

std::string StandardFileSystem::DeviceName() const
{
    auto where = resolve(DriveLetter);
    if (!where || !where.value().exists)
        throw platform::NilObjectException("the volume is gone (" + DriveLetter + ")");
    return GetVolumeName(_volume);
}

std::shared_ptr<IDeviceInfo> StandardFileSystem::QueryDeviceInfo(iPod &device)
{
    auto info = std::make_shared<SysInfoDeviceInfo>(&device);
    info->Read();
    return info;
}

bool IsiPodVolume(const FolderItem &volume)
{
    if (volume.isNull())
        return false;
    const platform::Volume volumes[] = {{volume.name(), volume.path()}};
    auto control = platform::resolveColonPath(volume.name() + ":iPod_Control", volumes);
    if (!control || !control.value().exists)
        return false;
    struct stat st {};
    return ::fstatat(control.value().folderFd(), control.value().leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}
