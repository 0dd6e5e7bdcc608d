#pragma once
// File access to one portable device. Everything above the device layer reaches a device's files
// only through this: the database reader finds, measures and copies the music database, the copy
// engine copies tracks, the pages tell the kinds of device apart by the subclass.
// StandardFileSystem (mounted iPod, ":" paths) and iPhoneFileSystem (handheld over AFC, "/" paths)
// implement it. Failures are raised as platform::IOException, never returned as a status.
// An object belongs to the thread that uses it; the device-opening worker builds it and hands it
// to the GUI thread complete.

#include "platform/FolderItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class iPod;
class IDeviceInfo;

class DeviceFileSystem {
public:
    virtual ~DeviceFileSystem() = default;

    bool ParseDbFilesLocally() const { return _parseDBFilesLocally; }
    void ParseDBFilesLocally(bool value) { _parseDBFilesLocally = value; }

    // Copies the whole device file into destination, creating or replacing it; a failed copy
    // leaves no partial destination behind.
    virtual void CopyFileFromDevice(const std::string &devicePath, const platform::FolderItem &destination) = 0;
    virtual std::vector<std::unique_ptr<DeviceFileSystem>> GetAllDevices() { return {}; }
    // Joins two path parts with exactly one separator between them.
    std::string CombinePath(const std::string &first, const std::string &second) const;
    virtual bool FileExists(const std::string &path) = 0;
    virtual std::uint64_t GetFileLength(const std::string &path) = 0;
    virtual std::string iTunesFolderPath() const;
    void iTunesFolderPath(const std::string &value) { _iTunesFolderPath = value; }
    virtual std::string DeviceName() const = 0;
    // A track location from the database ("iPod_Control:Music:F00:ABCD.mp3") as a path of this
    // file system. No normalisation here: resolving the path is where it is checked.
    virtual std::string iPodPathToFileSystemPath(const std::string &devicePath) const;
    virtual std::shared_ptr<IDeviceInfo> QueryDeviceInfo(iPod &device) = 0;
    std::string PhotoDBPath() const;

    char separator() const { return _separator; }

    std::string DriveLetter;
    iPod *Owner = nullptr;  // the device object this belongs to; it owns us, not the other way
    bool FailSafeMode = false;

protected:
    DeviceFileSystem(char separator, std::string name, std::string iTunesFolderPath, std::string iPodControlFolderPath,
                     std::string artworkFolderPath, std::string photoFolderPath);
    DeviceFileSystem(const DeviceFileSystem &other);
    // Copies the five folder paths and the parse flag into target; leaves its root alone.
    void Clone(DeviceFileSystem &target) const;

    bool _parseDBFilesLocally = false;
    std::string _name;
    std::string _iTunesFolderPath;
    std::string _iPodControlFolderPath;
    std::string _artworkFolderPath;
    std::string _photoFolderPath;

private:
    char _separator;
};
