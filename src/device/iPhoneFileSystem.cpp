#include "device/iPhoneFileSystem.h"

#include "device/iPhoneConnectionListener.h"
#include "device/iPhoneDeviceInfo.h"
#include "device/iPhoneFileInfo.h"
#include "platform/Exceptions.h"

namespace {

[[noreturn]] void raise(const platform::Error &error)
{
    if (error.code == platform::Error::Code::NotFound)
        throw platform::NilObjectException(error.describe());
    throw platform::IOException(error.describe());
}

} // namespace

iPhoneFileSystem::iPhoneFileSystem(std::shared_ptr<iPhone> phone, std::string name, std::string iTunesFolderPath,
                                   std::string iPodControlFolderPath, std::string artworkFolderPath,
                                   std::string photoFolderPath)
    : DeviceFileSystem('/', std::move(name), std::move(iTunesFolderPath), std::move(iPodControlFolderPath),
                       std::move(artworkFolderPath), std::move(photoFolderPath)),
      _phone(std::move(phone))
{
    DriveLetter = "/";
}

void iPhoneFileSystem::CopyFileFromDevice(const std::string &devicePath, const platform::FolderItem &destination)
{
    if (auto copied = _phone->CopyFileFromDevice(devicePath, destination, {}, {}, true); !copied)
        raise(copied.error());
}

std::vector<std::unique_ptr<DeviceFileSystem>> iPhoneFileSystem::GetAllDevices()
{
    std::vector<std::unique_ptr<DeviceFileSystem>> devices;
    for (const auto &phone : iPhoneConnectionListener::Connections()) {
        if (!phone->IsConnected())
            continue;
        auto device = Clone();
        device->_phone = phone;
        devices.push_back(std::move(device));
    }
    return devices;
}

bool iPhoneFileSystem::FileExists(const std::string &path)
{
    auto exists = _phone->ItemExists(path);
    if (!exists)
        raise(exists.error());
    return exists.value();
}

std::uint64_t iPhoneFileSystem::GetFileLength(const std::string &path)
{
    auto info = _phone->GetFileInfo(path);
    if (!info)
        raise(info.error());
    return static_cast<std::uint64_t>(info->Size);
}

std::shared_ptr<IDeviceInfo> iPhoneFileSystem::QueryDeviceInfo(iPod &)
{
    return std::make_shared<iPhoneDeviceInfo>(*_phone);
}

std::unique_ptr<iPhoneFileSystem> iPhoneFileSystem::Clone() const
{
    auto copy = std::make_unique<iPhoneFileSystem>(_phone, _name, _iTunesFolderPath, _iPodControlFolderPath,
                                                   _artworkFolderPath, _photoFolderPath);
    DeviceFileSystem::Clone(*copy);
    return copy;
}
