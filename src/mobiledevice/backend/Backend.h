#pragma once
// What a handheld backend offers the MobileDevice stand-in: device notifications, the lockdown
// steps of a connection, and the read-only AFC calls. Two backends implement it: libimobiledevice
// (real devices through usbmuxd) and a simulated handheld served from a folder. Callers never see
// a backend: they go through the C-style calls of MobileDevice.h, which pick one backend per run.
//
// Threads: subscribe's callback runs on the backend's own thread. A DeviceLink or AfcLink is used
// by one thread at a time; MobileDevice.cpp serialises the calls on one AFC connection.

#include "mobiledevice/backend/Status.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mobiledevice {

enum class NotificationMessage : std::int32_t {
    DeviceConnected = 1,
    DeviceDisconnected = 2,
};

// One device arriving or leaving. The device id is the device's UDID; it is also the key by
// which a leaving device is found.
struct DeviceNotification {
    std::string deviceId;
    NotificationMessage message = NotificationMessage::DeviceConnected;
};

// Called on the backend's thread; must only copy the value and post it on.
using NotificationCallback = std::function<void(const DeviceNotification &)>;

// The file information the AFC service reports for one path ("st_size", "st_ifmt" …).
using FileInfoDictionary = std::map<std::string, std::string>;

// An open AFC connection to one device's file service. Read-only by construction: there is no
// call that creates, writes, renames or removes anything.
class AfcLink {
public:
    virtual ~AfcLink() = default;
    virtual Status fileInfo(const std::string &path, FileInfoDictionary &info) = 0;
    virtual Status readDirectory(const std::string &path, std::vector<std::string> &names) = 0;
    // Opens for reading only; handle is non-zero on success.
    virtual Status fileOpenReadOnly(const std::string &path, std::uint64_t &handle) = 0;
    // length: wanted on entry, delivered on return (0 at the end of the file).
    virtual Status fileRead(std::uint64_t handle, std::byte *buffer, std::uint32_t &length) = 0;
    virtual Status fileClose(std::uint64_t handle) = 0;
};

// A started service, ready to be opened as an AFC connection.
class ServiceLink {
public:
    virtual ~ServiceLink() = default;
    virtual Status openAfc(std::unique_ptr<AfcLink> &connection) = 0;
};

// One device's lockdown link, from connect to the end of the device object.
class DeviceLink {
public:
    virtual ~DeviceLink() = default;
    // Non-zero when a pairing record for the device exists on this computer.
    virtual Status isPaired() = 0;
    // Checks the existing pairing with the device; never creates one.
    virtual Status validatePairing() = 0;
    virtual Status startSession() = 0;
    // value: the UTF-8 text of a string value; empty when the device gives none.
    virtual Status copyValue(const std::string &key, std::string &value) = 0;
    virtual Status startService(const std::string &name, std::unique_ptr<ServiceLink> &service) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // What the user lacks when this backend cannot serve and cannot come up by itself either
    // ("usbmuxd Service": not installed at all); empty otherwise. Asked before subscribing.
    virtual std::string whatIsMissing() = 0;
    // Keeps delivering arrivals and departures until unsubscribe, also across the service behind
    // the backend starting late, stopping and starting again.
    virtual Status subscribe(NotificationCallback callback) = 0;
    // Returns only after the backend's thread has delivered its last callback.
    virtual Status unsubscribe() = 0;
    virtual Status connect(const std::string &deviceId, std::unique_ptr<DeviceLink> &device) = 0;
    // For the end of the run: every device request under way, and every later one, fails at once,
    // whatever a device does (one that never answers included).
    virtual void cancelAll() {}
};

} // namespace mobiledevice
