#pragma once
// A device for the reader's tests: its file system is a folder (paths are "/"-separated real
// paths below it), its serial number is settable, and copies can be made to fail. A recording
// usage log collects the reader's reports.

#include "devicedb/IMusicDatabaseDevice.h"
#include "devicedb/TrackList.h"
#include "devicefs/DeviceFileSystem.h"
#include "platform/Exceptions.h"
#include "platform/ProgramLog.h"
#include "platform/UsageLog.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace support {

class FolderFileSystem : public DeviceFileSystem {
public:
    explicit FolderFileSystem(const std::filesystem::path &root)
        : DeviceFileSystem('/', "Folder", "iPod_Control/iTunes/", "iPod_Control/", "iPod_Control/Artwork/", "Photos/")
    {
        DriveLetter = root.string();
    }
    platform::Result<void> CopyFileFromDevice(const std::string &devicePath, const platform::FolderItem &destination,
                                              const CopyControl &) const override
    {
        ++copies;
        if (duringCopy)
            duringCopy();
        if (failCopy)
            return platform::makeError(platform::Error::Code::Io, "device went away", devicePath);
        std::filesystem::copy_file(devicePath, destination.path(), std::filesystem::copy_options::overwrite_existing);
        return {};
    }
    platform::Result<bool> FileExists(const std::string &path) const override { return std::filesystem::exists(path); }
    // As a device's file system measures: a regular file's length, 0 for anything else.
    platform::Result<std::uint64_t> GetFileLength(const std::string &path) const override
    {
        return std::filesystem::is_regular_file(std::filesystem::symlink_status(path))
                   ? static_cast<std::uint64_t>(std::filesystem::file_size(path))
                   : std::uint64_t{0};
    }
    std::string DeviceName() const override { return "Folder"; }
    std::shared_ptr<IDeviceInfo> QueryDeviceInfo(iPod &) override { return nullptr; }

    std::function<void()> duringCopy;
    bool failCopy = false;
    mutable int copies = 0;
};

class DeviceDouble : public IMusicDatabaseDevice {
public:
    explicit DeviceDouble(const std::filesystem::path &root) : fileSystem(root)
    {
        fileSystem.ParseDBFilesLocally(true);
    }
    DeviceFileSystem &FileSystem() override { return fileSystem; }
    std::string SerialNumber() override { return serial; }
    std::shared_ptr<TrackList> Tracks() override { return tracks; }

    FolderFileSystem fileSystem;
    std::string serial = "ABCDEFGHIJ";
    std::shared_ptr<TrackList> tracks;
};

class RecordingLog : public platform::UsageLog {
public:
    void LogMessage(const std::string &eventName, const std::string &detail) override
    {
        events.emplace_back(eventName, detail);
    }
    std::vector<std::pair<std::string, std::string>> events;
};

// Installs a recording log for the life of the object.
class RecordedUsage {
public:
    RecordedUsage() : log(std::make_shared<RecordingLog>()) { platform::installUsageLog(log); }
    ~RecordedUsage() { platform::installUsageLog(nullptr); }
    std::shared_ptr<RecordingLog> log;
};

// Gathers the program log's entries while it lives.
class RecordedProgramLog {
public:
    explicit RecordedProgramLog(std::vector<std::string> &entries)
    {
        platform::installProgramLog([&entries](const std::string &text) { entries.push_back(text); });
    }
    ~RecordedProgramLog() { platform::installProgramLog({}); }
    RecordedProgramLog(const RecordedProgramLog &) = delete;
    RecordedProgramLog &operator=(const RecordedProgramLog &) = delete;
};

} // namespace support
