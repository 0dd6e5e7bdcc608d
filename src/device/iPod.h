#pragma once
// The device object every later page and the copy engine work on: one device's file system, its
// device information and its parsed music database, with the tracks and playlists. It exists
// only fully built: CreateiPod returns it after the database has been read, or an error and no
// object at all. Built on the device-opening worker and handed to the GUI complete; read-only
// after that, so the GUI and the copy worker may both read it. Owns its file system, device
// information and database.

#include "device/IDeviceInfo.h"
#include "devicedb/IMusicDatabaseDevice.h"
#include "devicedb/MusicDatabase.h"
#include "devicefs/DeviceFileSystem.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"
#include "platform/StopFlag.h"

#include <memory>
#include <string>

class PlaylistList;
class TrackList;

class iPod : public IMusicDatabaseDevice {
public:
    // Opens the iPod mounted at volume (its root folder, which holds "iPod_Control"); the
    // database's local copy is made in applicationData's "Devices" folder, by default the
    // program's per-version data folder. Fails when the volume has no readable music database.
    // stop, when given, is the opening worker's stop request: it reaches the database's copy and
    // read (tested between records), and a stopped opening fails with Error::Code::Stopped.
    static platform::Result<std::shared_ptr<iPod>> CreateiPod(const platform::FolderItem &volume);
    static platform::Result<std::shared_ptr<iPod>> CreateiPod(const platform::FolderItem &volume,
                                                              const platform::FolderItem &applicationData,
                                                              platform::StopFlag stop = nullptr);
    // Builds the device object over any device's file system (the handheld factory uses it too).
    static platform::Result<std::shared_ptr<iPod>> Open(std::unique_ptr<DeviceFileSystem> fileSystem,
                                                        const platform::FolderItem &applicationData,
                                                        platform::StopFlag stop = nullptr);

    ~iPod() override;
    iPod(const iPod &) = delete;
    iPod &operator=(const iPod &) = delete;

    std::shared_ptr<TrackList> Tracks() override;
    std::shared_ptr<PlaylistList> Playlists() const;
    std::int32_t DatabaseVersion() const;
    const MusicDatabase &iTunesDB() const { return *_musicDatabase; }
    DeviceFileSystem &FileSystem() override { return *_fileSystem; }
    const DeviceFileSystem &FileSystem() const { return *_fileSystem; }
    std::string SerialNumber() override { return _deviceInfo->SerialNumber(); }
    std::string DriveLetter() const { return _fileSystem->DriveLetter; }
    // The device's name as its file system tells it; raises when the device has gone.
    std::string Name() const { return _fileSystem->DeviceName(); }
    // The device's name for messages, also once it has gone: a gone volume's own name cannot be
    // asked for any more, the name it was mounted under stays.
    std::string LastKnownName() const;
    std::shared_ptr<IDeviceInfo> DeviceInfo() const { return _deviceInfo; }

private:
    explicit iPod(std::unique_ptr<DeviceFileSystem> fileSystem);
    // Reads the device information, then the database (its local copy is named after the
    // serial number, so the information comes first).
    platform::Result<void> Refresh(const platform::FolderItem &applicationData, platform::StopFlag stop);

    std::unique_ptr<DeviceFileSystem> _fileSystem;
    std::shared_ptr<IDeviceInfo> _deviceInfo;
    std::unique_ptr<MusicDatabase> _musicDatabase;
};
