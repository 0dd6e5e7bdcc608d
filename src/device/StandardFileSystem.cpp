/*
 * Serves the files of a mounted iPod by colon path. Lookups and copies go through resolve, which
 * pairs DriveLetter with _volume, so the two must be set together. An object built without a
 * volume acts as a template: GetDeviceByDrive copies it and gives the copy a volume. Until then
 * resolve answers NotFound.
 */
#include "device/StandardFileSystem.h"

#include "device/SysInfoDeviceInfo.h"
#include "devicefs/CopyIntoPlace.h"
#include "platform/Exceptions.h"
#include "platform/VolumeMonitor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using platform::FolderItem;

namespace {

// A file of the volume, read through the descriptor the resolver opened and nothing else.
class DescriptorSource : public ByteSource {
public:
    // Takes over the descriptor. The length is the one measured at opening and is not measured
    // again if the file changes during the copy.
    DescriptorSource(platform::UniqueFd fd, std::uint64_t length, std::string path)
        : m_fd(std::move(fd)), m_length(length), m_path(std::move(path))
    {
    }

    platform::Result<std::uint64_t> length() override { return m_length; }
    platform::Result<std::size_t> read(std::byte *buffer, std::size_t size) override
    {
        // A signal can interrupt a read before it delivers anything, so EINTR means try again. A
        // short count is passed on as it is, and 0 means the end of the file.
        for (;;) {
            const ssize_t n = ::read(m_fd.get(), buffer, size);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                return platform::makeError(platform::Error::Code::Io,
                                           std::string("cannot read: ") + std::strerror(errno), m_path);
        }
    }
    std::size_t blockSize() const override { return StandardFileSystem::kBlockSize; }
    int descriptor() const override { return m_fd.get(); }
    std::string where() const override { return m_path; }

private:
    platform::UniqueFd m_fd;
    std::uint64_t m_length;
    std::string m_path;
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

// Copies the base part alone and leaves _volume null, so the copy resolves nothing until it is
// given a volume of its own.
StandardFileSystem::StandardFileSystem(const StandardFileSystem &other) : DeviceFileSystem(other) {}

platform::Result<platform::ResolvedPath> StandardFileSystem::resolve(const std::string &path,
                                                                     platform::OpenFolders *folders) const
{
    // Only this file system's own volume can be named: a path may not wander to another one.
    if (_volume.isNull())
        return platform::makeError(platform::Error::Code::NotFound, "no volume behind this file system", path);
    // The list holds this one volume under the name DriveLetter. With DriveLetter "MYPOD", a path
    // must begin with "MYPOD" to be found.
    const platform::Volume volumes[] = {{DriveLetter, _volume.path()}};
    return platform::resolveColonPath(path, volumes, folders);
}

platform::Result<void> StandardFileSystem::CopyFileFromDevice(const std::string &devicePath,
                                                              const FolderItem &destination,
                                                              const CopyControl &control) const
{
    // Tested before the path is resolved, so a copy that is already stopped does not touch the
    // volume.
    if (platform::stopRequested(control.stop))
        return platform::makeError(platform::Error::Code::Stopped, "the copy was stopped", devicePath);
    auto where = resolve(devicePath, control.folders);
    if (!where)
        return where.error();
    std::uint64_t total = 0;
    auto opened = platform::openResolvedForReading(where.value(), &total);
    if (!opened)
        return opened.error();
    // Advises the kernel to read ahead to the end of the file (length 0 means that). A file of
    // 131072 bytes or less fits in one block and gains nothing. The result is ignored because this
    // is a hint and the copy works without it.
    if (total > kBlockSize)
        ::posix_fadvise(opened.value().get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    DescriptorSource source(std::move(opened).value(), total, FolderItem(where.value().path).absolutePath());
    return copyIntoPlace(source, destination, control);
}

std::unique_ptr<StandardFileSystem> StandardFileSystem::GetDeviceByDrive(const FolderItem &volume) const
{
    if (!IsiPodVolume(volume))
        return nullptr;
    // The copy brings the template's folder paths. Its volume and name are filled in next, before
    // anyone can use it.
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
    // A missing file is a plain false; an error means the path could not be resolved at all.
    return where.value().exists;
}

platform::Result<std::uint64_t> StandardFileSystem::GetFileLength(const std::string &path) const
{
    auto where = resolve(path);
    if (!where)
        return where.error();
    // A missing file counts as length 0, the same answer as for an empty file; ask FileExists to
    // tell them apart.
    if (!where.value().exists)
        return std::uint64_t{0};
    return platform::resolvedLength(where.value());
}

std::string StandardFileSystem::DeviceName() const
{
    // Resolving the bare volume name tests that the root is still there, since the name in _volume
    // alone would not show that the volume has gone.
    auto where = resolve(DriveLetter);
    if (!where || !where.value().exists)
        throw platform::NilObjectException("the volume is gone (" + DriveLetter + ")");
    return GetVolumeName(_volume);
}

std::shared_ptr<IDeviceInfo> StandardFileSystem::QueryDeviceInfo(iPod &device)
{
    auto info = std::make_shared<SysInfoDeviceInfo>(&device);
    // Must run before the object is handed out, because the serial number is empty until then.
    info->Read();
    return info;
}

bool IsiPodVolume(const FolderItem &volume)
{
    if (volume.isNull())
        return false;
    const platform::Volume volumes[] = {{volume.name(), volume.path()}};
    // The volume's own name serves as both the list entry and the first part of the path, so the
    // lookup stays on this volume.
    auto control = platform::resolveColonPath(volume.name() + ":iPod_Control", volumes);
    if (!control || !control.value().exists)
        return false;
    struct stat st {};
    // Looks up the resolved leaf relative to its open folder without following a link, so a
    // symbolic link or a plain file named "iPod_Control" does not make the volume an iPod.
    return ::fstatat(control.value().folderFd(), control.value().leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}
