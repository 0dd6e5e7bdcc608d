/*
 * Builds a device object in two stages: the constructor takes over the file system, then Refresh
 * loads the device information and the music database through it. Both CreateiPod overloads end in
 * Open, which hands the object out only when Refresh succeeds. Refresh turns the platform
 * exceptions it catches into Result errors, so callers test a Result. The accessors read from the
 * parsed database and rely on that finished opening.
 */
#include "device/iPod.h"

#include "core/AppHelper.h"
#include "device/StandardFileSystem.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "platform/Exceptions.h"

iPod::iPod(std::unique_ptr<DeviceFileSystem> fileSystem) : _fileSystem(std::move(fileSystem))
{
    // The back pointer holds because the object lives on the heap and cannot be copied, so its
    // address stays the same while it owns the file system.
    _fileSystem->Owner = this;
}

iPod::~iPod() = default;

platform::Result<std::shared_ptr<iPod>> iPod::CreateiPod(const platform::FolderItem &volume)
{
    return CreateiPod(volume, core::AppHelper::ApplicationData());
}

platform::Result<std::shared_ptr<iPod>> iPod::CreateiPod(const platform::FolderItem &volume,
                                                         const platform::FolderItem &applicationData,
                                                         platform::StopFlag stop)
{
    auto fileSystem = std::make_unique<StandardFileSystem>(
        volume, "IPod", "ipod_control:iTunes:", "ipod_control:", "ipod_control:Artwork:", "Photos:");
    // Set before Open, which starts reading the database at once.
    fileSystem->ParseDBFilesLocally(true);
    return Open(std::move(fileSystem), applicationData, stop);
}

platform::Result<std::shared_ptr<iPod>> iPod::Open(std::unique_ptr<DeviceFileSystem> fileSystem,
                                                   const platform::FolderItem &applicationData, platform::StopFlag stop)
{
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<iPod> device(new iPod(std::move(fileSystem)));
    if (auto refreshed = device->Refresh(applicationData, stop); !refreshed)
        return refreshed.error();
    return device;
}

platform::Result<void> iPod::Refresh(const platform::FolderItem &applicationData, platform::StopFlag stop)
{
    // Taken before the try block so that both handlers can name the device without asking it
    // again.
    const std::string where = _fileSystem->DriveLetter;
    try {
        _deviceInfo = _fileSystem->QueryDeviceInfo(*this);
        // SerialNumber() dereferences this pointer unchecked, so a null has to end the opening
        // here.
        if (!_deviceInfo)
            return platform::makeError(platform::Error::Code::Unavailable, "the device gives no device information",
                                       where);
        _musicDatabase = std::make_unique<MusicDatabase>(*this, applicationData);
        auto parsed = _musicDatabase->Parse(stop);
        // The error code passes through unchanged, so a stopped read still reaches the caller as
        // stopped; only the message gains a prefix.
        if (!parsed)
            return platform::makeError(parsed.error().code,
                                       "cannot read the device's music database: " + parsed.error().message,
                                       parsed.error().where);
    } catch (const platform::NilObjectException &e) {
        // The file system could not find the iTunes folder on the way to the database.
        return platform::makeError(platform::Error::Code::NotFound,
                                   "the device has no music database: " + std::string(e.what()), where);
    } catch (const platform::RuntimeException &e) {
        return platform::makeError(platform::Error::Code::Io, "cannot read the device: " + std::string(e.what()),
                                   where);
    }
    return {};
}

std::shared_ptr<TrackList> iPod::Tracks()
{
    // Null while the MusicDatabase constructor is still running, since it receives this object
    // before _musicDatabase is set.
    return _musicDatabase ? _musicDatabase->TracksList : nullptr;
}

std::shared_ptr<PlaylistList> iPod::Playlists() const
{
    return _musicDatabase->PlaylistsList;
}

std::int32_t iPod::DatabaseVersion() const
{
    return _musicDatabase->DatabaseRoot->VersionNumber();
}

std::string iPod::LastKnownName() const
{
    try {
        return Name();
    } catch (const std::exception &) {
        return DriveLetter();
    }
}
