#pragma once
// The file system of an iPhone or iPod touch: "/"-separated paths below "/" that reach the
// device's AFC service through its iPhone. It does no AFC work of its own; every operation goes
// to the iPhone, and its failures are returned as the iPhone gives them. Used by one thread at a
// time (the device-opening worker, then the copy worker); it shares the iPhone and never opens
// or closes its connection.

#include "device/iPhone.h"
#include "devicefs/DeviceFileSystem.h"

#include <memory>

class iPhoneFileSystem : public DeviceFileSystem {
public:
    iPhoneFileSystem(std::shared_ptr<iPhone> phone, std::string name, std::string iTunesFolderPath,
                     std::string iPodControlFolderPath, std::string artworkFolderPath, std::string photoFolderPath);

    // Through a temporary file that becomes destination only when the whole file has arrived.
    platform::Result<void> CopyFileFromDevice(const std::string &devicePath, const platform::FolderItem &destination,
                                              const CopyControl &control) const override;
    // True for a file or folder, false for a path the device does not know; any other failure
    // to ask is an error, so a passing fault is never taken for a missing file.
    platform::Result<bool> FileExists(const std::string &path) const override;
    platform::Result<std::uint64_t> GetFileLength(const std::string &path) const override;
    std::string DeviceName() const override { return _phone->DeviceName(); }
    bool IsConnected() const override { return _phone && _phone->IsConnected(); }
    std::shared_ptr<IDeviceInfo> QueryDeviceInfo(iPod &device) override;

    const std::shared_ptr<iPhone> &Phone() const { return _phone; }
    // A file system over the same phone with the same name and folders, and no device object.
    std::unique_ptr<iPhoneFileSystem> Clone() const;

private:
    std::shared_ptr<iPhone> _phone;
};
