#pragma once
// The file system of an iPod mounted as a disk volume. Its paths are colon paths that begin with
// the volume's name ("MYPOD:iPod_Control:Music:F00:ABCD.mp3"); every one is resolved inside this
// volume alone, so a path from the device database can never reach outside it.
// Failures are the values DeviceFileSystem lists (the resolver's codes for a path); only
// DeviceName raises platform::NilObjectException when the volume is gone. Read-only once built,
// so the copy worker may use it while the GUI thread reads its names.

#include "devicefs/DeviceFileSystem.h"
#include "platform/ColonPath.h"

// True when the volume has a child folder "iPod_Control" (in any letter case).
bool IsiPodVolume(const platform::FolderItem &volume);

class StandardFileSystem : public DeviceFileSystem {
public:
    static constexpr std::size_t kBlockSize = 131072; // 128 KiB, one block in memory at a time

    StandardFileSystem(std::string name, std::string iTunesFolderPath, std::string iPodControlFolderPath,
                       std::string artworkFolderPath, std::string photoFolderPath);
    // The file system of the volume whose root folder is given; DriveLetter becomes its name.
    StandardFileSystem(const platform::FolderItem &volume, std::string name, std::string iTunesFolderPath,
                       std::string iPodControlFolderPath, std::string artworkFolderPath, std::string photoFolderPath);
    StandardFileSystem(const StandardFileSystem &other);

    // The file is opened through the resolver (one openat step per part, no link followed) and
    // read through that descriptor alone, so nothing swapped on the volume meanwhile can send
    // the read elsewhere. Progress is told after every kBlockSize block.
    platform::Result<void> CopyFileFromDevice(const std::string &devicePath, const platform::FolderItem &destination,
                                              const CopyControl &control) const override;
    platform::Result<bool> FileExists(const std::string &path) const override;
    platform::Result<std::uint64_t> GetFileLength(const std::string &path) const override;
    std::string DeviceName() const override;
    bool IsConnected() const override { return IsiPodVolume(_volume); }
    std::shared_ptr<IDeviceInfo> QueryDeviceInfo(iPod &device) override;

    // A file system for the volume when it holds "iPod_Control", else null.
    std::unique_ptr<StandardFileSystem> GetDeviceByDrive(const platform::FolderItem &volume) const;
    const platform::FolderItem &Volume() const { return _volume; }

protected:
    static std::string GetVolumeName(const platform::FolderItem &volume) { return volume.name(); }

private:
    platform::Result<platform::ResolvedPath> resolve(const std::string &path,
                                                     platform::OpenFolders *folders = nullptr) const;

    platform::FolderItem _volume;
};
