/*
 * Adapts one shared iPhone to the DeviceFileSystem interface. Copies, existence checks and lengths
 * are passed to the phone and its errors are returned unchanged. Clones share the same phone, so
 * closing its connection ends device access for all of them.
 */
#include "device/iPhoneFileSystem.h"

#include "device/iPhoneConnectionListener.h"
#include "device/iPhoneDeviceInfo.h"
#include "device/iPhoneFileInfo.h"

// phone must not be null: the forwarding methods use it unchecked.
iPhoneFileSystem::iPhoneFileSystem(std::shared_ptr<iPhone> phone, std::string name, std::string iTunesFolderPath,
                                   std::string iPodControlFolderPath, std::string artworkFolderPath,
                                   std::string photoFolderPath)
    : DeviceFileSystem('/', std::move(name), std::move(iTunesFolderPath), std::move(iPodControlFolderPath),
                       std::move(artworkFolderPath), std::move(photoFolderPath)),
      _phone(std::move(phone))
{
    DriveLetter = '/';
}

platform::Result<void> iPhoneFileSystem::CopyFileFromDevice(const std::string &devicePath,
                                                            const platform::FolderItem &destination,
                                                            const CopyControl &control) const
{
    return _phone->CopyFileFromDevice(devicePath, destination, control);
}

platform::Result<bool> iPhoneFileSystem::FileExists(const std::string &path) const
{
    return _phone->ItemExists(path);
}

platform::Result<std::uint64_t> iPhoneFileSystem::GetFileLength(const std::string &path) const
{
    auto info = _phone->GetFileInfo(path);
    if (!info)
        return info.error();
    // The cast cannot wrap, because the file information never carries a negative size.
    return static_cast<std::uint64_t>(info->Size);
}

std::shared_ptr<IDeviceInfo> iPhoneFileSystem::QueryDeviceInfo(iPod &)
{
    // Each call makes a new object from the values the phone holds at that moment; the iPod
    // argument is not needed.
    return std::make_shared<iPhoneDeviceInfo>(*_phone);
}

std::unique_ptr<iPhoneFileSystem> iPhoneFileSystem::Clone() const
{
    // The constructor takes the phone, name and folders; the base class's Clone then works on the
    // finished copy.
    auto copy = std::make_unique<iPhoneFileSystem>(_phone, _name, _iTunesFolderPath, _iPodControlFolderPath,
                                                   _artworkFolderPath, _photoFolderPath);
    DeviceFileSystem::Clone(*copy);
    return copy;
}
