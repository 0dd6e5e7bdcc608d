#pragma once
// File access to one portable device. Everything above the device layer reaches a device's files
// only through this: the database reader finds, measures and copies the music database, the copy
// engine copies tracks, the pages tell the kinds of device apart by the subclass.
// StandardFileSystem (mounted iPod, ":" paths) and iPhoneFileSystem (handheld over AFC, "/" paths)
// implement it. Expected failures (a missing or unsafe path, a vanished device, a failed read or
// write, a stop, a taken name) are returned as platform::Error values, each with the path in
// `where`; exceptions mean bugs. The object is read-only once built: the device-opening worker
// builds it and hands it over complete; what one copy needs travels in its CopyControl.
//
// Error codes, for every implementation:
//   NotFound — the file, a folder on the way, or the device itself is not there;
//   Refused  — an unsafe device path (empty part, "..", a link on the way) or not a regular file;
//   Io       — the device or the destination refused a read or write, or the file ended before
//              (or ran past) the length it had when the copy began;
//   Refused  — also: the file is (or grows while read) longer than CopyControl::longest;
//   Stopped  — CopyControl::stop was set (checked before the copy and between blocks);
//   Exists   — the destination name is taken and the rule is NeverReplace;
//   Full     — the destination has no room left.

#include "platform/FolderItem.h"
#include "platform/Result.h"
#include "platform/StopFlag.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class iPod;
class IDeviceInfo;

namespace platform {
class OpenFolders;
class UnfinishedFiles;
} // namespace platform

class DeviceFileSystem {
public:
    // What one copy off the device needs besides its two names.
    struct CopyControl {
        enum class Replace { Replace, NeverReplace };
        // Told on the copying thread after every block: bytes copied so far, total length.
        std::function<void(std::uint64_t copied, std::uint64_t total)> progress;
        // Checked before the copy and between blocks; when set the copy ends with Stopped.
        platform::StopFlag stop = nullptr;
        // NeverReplace places the finished copy only under a free name (Exists otherwise).
        Replace replace = Replace::NeverReplace;
        // Device folders a run of copies keeps open between files (mounted volumes only);
        // null walks every path from the volume's root.
        platform::OpenFolders *folders = nullptr;
        // The most bytes the copy takes: a file longer than this, by its reported length or by
        // what arrives, is Refused before it can fill the destination (the copy engine gives
        // the size the device's database names, with a small margin).
        std::uint64_t longest = std::numeric_limits<std::uint64_t>::max();
        // Where a hidden temporary file is written down as soon as it is made, so that one left
        // by a run that never ended is removed at the next start; null: nowhere.
        platform::UnfinishedFiles *unfinished = nullptr;
    };

    virtual ~DeviceFileSystem() = default;

    bool ParseDbFilesLocally() const { return _parseDBFilesLocally; }
    void ParseDBFilesLocally(bool value) { _parseDBFilesLocally = value; }

    // Copies the whole device file to destination through the one copy loop (copyIntoPlace). The
    // bytes go into a temporary file beside destination, which takes the name only once complete
    // (by control.replace); a failed or stopped copy leaves no file behind and destination as it
    // was.
    virtual platform::Result<void> CopyFileFromDevice(const std::string &devicePath,
                                                      const platform::FolderItem &destination,
                                                      const CopyControl &control) const = 0;
    // Joins two path parts with exactly one separator between them.
    std::string CombinePath(const std::string &first, const std::string &second) const;
    // Whether the entry exists; false when only the last part is missing, NotFound when a folder
    // on the way is.
    virtual platform::Result<bool> FileExists(const std::string &path) const = 0;
    // The length of a regular file; 0 for a missing last part or anything that is not a file.
    virtual platform::Result<std::uint64_t> GetFileLength(const std::string &path) const = 0;
    virtual std::string iTunesFolderPath() const;
    void iTunesFolderPath(const std::string &value) { _iTunesFolderPath = value; }
    virtual std::string DeviceName() const = 0;
    // Whether the device is still there to be read: a mounted iPod's volume still holds its
    // "iPod_Control" (an unmounted one leaves an empty mount point), a handheld is still
    // connected. Any thread.
    virtual bool IsConnected() const { return true; }
    // A track location from the database ("iPod_Control:Music:F00:ABCD.mp3") as a path of this
    // file system. No normalisation here: resolving the path is where it is checked.
    virtual std::string iPodPathToFileSystemPath(const std::string &devicePath) const;
    virtual std::shared_ptr<IDeviceInfo> QueryDeviceInfo(iPod &device) = 0;
    std::string PhotoDBPath() const;

    char separator() const { return _separator; }

    std::string DriveLetter;
    iPod *Owner = nullptr; // the device object this belongs to; it owns us, not the other way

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
