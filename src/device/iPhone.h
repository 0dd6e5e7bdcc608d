#pragma once
// One iPhone or iPod touch: its device id (UDID), the connection sequence (connect, pairing check,
// pairing validation, session, device values, AFC service), the values it read, and read-only
// file access over its AFC connection: file information, and the copy of a device file to the
// computer (through the one copy loop, copyIntoPlace). ConvertToiPod turns it into the device
// object.
//
// Threads: ConnectToDevice runs on a worker before the object is handed to the GUI thread; after
// that the values are read-only and any thread may read them. The connection may be used by the
// device-opening and copy workers while the GUI thread closes it (the device left): those calls
// then fail, nothing crashes. Shared by the detection's list, the pages and the file systems and
// streams made for it.

#include "devicefs/DeviceFileSystem.h"
#include "mobiledevice/MobileDevice.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"
#include "platform/StopFlag.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class iPod;
class iPhoneFileInfo;

class iPhone : public std::enable_shared_from_this<iPhone> {
public:
    enum class FileSystemAccess : std::int32_t {
        Standard = 0, // the service "com.apple.afc"
        Extended = 1, // "com.apple.afc2" first, then "com.apple.afc"
    };
    static constexpr std::size_t kCopyBlockSize = 524288; // 512 KiB per device read, one buffer per file

    iPhone(std::string deviceHandle, FileSystemAccess access);
    ~iPhone();
    iPhone(const iPhone &) = delete;
    iPhone &operator=(const iPhone &) = delete;

    // The connection sequence. Fails at the first step that fails; a device that is not paired
    // with this computer fails with Error::Code::Refused and a message for the user, and its
    // pairing is never created here; one whose session does not start fails with a message too.
    // Leaves IsConnecting true on failure. stop is checked between the paused value reads; when
    // set the sequence ends with Error::Code::Stopped.
    platform::Result<void> ConnectToDevice(platform::StopFlag stop = nullptr);
    // Closes the AFC connection (open files die with it). A second call does nothing.
    void CloseConnection();

    const std::string &DeviceHandle() const { return _deviceHandle; }
    std::string DeviceId() const { return _uuid; }
    std::string FirmwareVersion() const { return _firmwareVersion; }
    std::string ProductVersion() const { return _productVersion; }
    std::string SerialNumber() const { return _serialNumber; }
    std::string DeviceName() const { return _deviceName; }
    // Why the last connection sequence failed, in words for the user; empty after success.
    std::string ConnectionProblem() const { return _connectionProblem; }
    // True when the last sequence found the device not paired with this computer.
    bool NeedsPairing() const { return _needsPairing; }
    // True when the last sequence failed in a way the user can act on (not paired, no session,
    // lockdown answers cut short or garbled):
    // such a handheld is listed with ConnectionProblem as its reason.
    bool ListedWithProblem() const { return _listedWithProblem; }
    bool IsConnecting() const { return _isConnecting.load(); }
    bool IsConnected() const { return _isConnected.load(); }
    // The AFC connection, null when not connected.
    std::shared_ptr<mobiledevice::AFCConnection> AFCHandle() const;

    // The normalised absolute device path: empty and "." parts dropped, ".." applied (never above
    // the root), relative paths taken below dir. Calls that reach the device do not use it: they
    // ask under platform::handheldPath, which refuses a ".." part instead of applying it.
    static std::string FullPath(const std::string &dir, const std::string &path);

    // As iPhoneFile::GetFileInfo: NotFound for a path the device does not know.
    platform::Result<iPhoneFileInfo> GetFileInfo(const std::string &path);
    // True or false when the device answered; an error when it could not be asked.
    platform::Result<bool> ItemExists(const std::string &path);
    bool IsDirectory(const std::string &path);

    // Copies one device file into destination by copyIntoPlace, in blocks of kCopyBlockSize: the
    // copy takes the name only when exactly the size the device reported for the file has
    // arrived (by control.replace), and a failed, short or stopped copy leaves no file. A file
    // whose reported size is above control.longest is Refused before anything is read.
    // control.folders is for mounted volumes and is not used.
    platform::Result<void> CopyFileFromDevice(const std::string &path, const platform::FolderItem &destination,
                                              const DeviceFileSystem::CopyControl &control = {});

    // The device object over an iPhoneFileSystem; the database is copied into applicationData's
    // "Devices" folder (by default the program's per-version data folder) and parsed there.
    // stop, when given, is the opening worker's stop request, as for iPod::CreateiPod.
    platform::Result<std::shared_ptr<iPod>> ConvertToiPod();
    platform::Result<std::shared_ptr<iPod>> ConvertToiPod(const platform::FolderItem &applicationData,
                                                          platform::StopFlag stop = nullptr);

private:
    platform::Result<void> connectSteps(platform::StopFlag stop);
    void setConnection(std::shared_ptr<mobiledevice::AFCConnection> connection);

    const std::string _directory = "/";
    const FileSystemAccess _access;
    const std::string _deviceHandle;
    std::string _firmwareVersion;
    std::string _productVersion;
    std::string _serialNumber;
    std::string _uuid;
    std::string _deviceName;
    std::string _connectionProblem;
    bool _needsPairing = false;
    bool _listedWithProblem = false;
    std::atomic<bool> _isConnecting{false};
    std::atomic<bool> _isConnected{false};

    mutable std::mutex _mutex; // guards the two handles below
    std::shared_ptr<mobiledevice::AMDevice> _device;
    std::shared_ptr<mobiledevice::AFCConnection> _afcHandle;
};
