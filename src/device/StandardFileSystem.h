#pragma once
// The file system of an iPod mounted as a disk volume. Its paths are colon paths that begin with
// the volume's name ("MYPOD:iPod_Control:Music:F00:ABCD.mp3"); every one is resolved inside this
// volume alone, so a path from the device database can never reach outside it.
// Failures raise: platform::NilObjectException when the path cannot be resolved (the volume or a
// folder on the way is missing), platform::IOException for an unsafe path or a failed read or
// write. Used by one thread at a time (the device-opening worker, then the copy worker).

#include "devicefs/DeviceFileSystem.h"
#include "platform/ColonPath.h"

#include <functional>

class StandardFileSystem : public DeviceFileSystem {
public:
    // Told after every block a copy writes: bytes copied so far, total length.
    using ProgressListener = std::function<void(std::uint64_t copied, std::uint64_t total)>;

    static constexpr std::size_t kBlockSize = 131072;  // 128 KiB, one block in memory at a time

    StandardFileSystem(std::string name, std::string iTunesFolderPath, std::string iPodControlFolderPath,
                       std::string artworkFolderPath, std::string photoFolderPath);
    // The file system of the volume whose root folder is given; DriveLetter becomes its name.
    StandardFileSystem(const platform::FolderItem &volume, std::string name, std::string iTunesFolderPath,
                       std::string iPodControlFolderPath, std::string artworkFolderPath, std::string photoFolderPath);
    StandardFileSystem(const StandardFileSystem &other);

    // Writes into a temporary file beside destination and renames it over destination once the
    // whole file is there; on any failure the temporary file is removed and the error raised, so
    // an existing destination is replaced only by a complete copy.
    void CopyFileFromDevice(const std::string &devicePath, const platform::FolderItem &destination) override;
    std::vector<std::unique_ptr<DeviceFileSystem>> GetAllDevices() override;
    // True when the entry exists; false when only the last part is missing. Raises when a folder
    // on the way cannot be found.
    bool FileExists(const std::string &path) override;
    std::uint64_t GetFileLength(const std::string &path) override;
    std::string DeviceName() const override;
    std::shared_ptr<IDeviceInfo> QueryDeviceInfo(iPod &device) override;

    // A file system for the volume when it holds "iPod_Control", else null.
    std::unique_ptr<StandardFileSystem> GetDeviceByDrive(const platform::FolderItem &volume) const;
    const platform::FolderItem &Volume() const { return _volume; }

    ProgressListener FileCopyProgress;

protected:
    static std::string GetVolumeName(const platform::FolderItem &volume) { return volume.name(); }

private:
    platform::ResolvedPath resolve(const std::string &path) const;

    platform::FolderItem _volume;
};

// True when the volume has a child folder "iPod_Control" (in any letter case).
bool IsiPodVolume(const platform::FolderItem &volume);
