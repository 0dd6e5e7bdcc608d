#pragma once
// A device the user chose to open, as the device-opening worker needs it: the name to show and
// the value that identifies the device. Read from the device list on the GUI thread before the
// worker starts, so the worker never touches the list. OpenDevice builds the device object of a
// choice on any thread; the caller owns what it returns.

#include "platform/FolderItem.h"
#include "platform/Result.h"
#include "platform/StopFlag.h"

#include <memory>
#include <string>
#include <variant>

class iPhone;
class iPod;

struct DeviceChoice {
    // A mounted iPod's volume path, or the handheld the connection listener announced.
    using Value = std::variant<std::string, std::shared_ptr<iPhone>>;

    std::string name;
    Value value;
};

// Builds the device object of a choice: the long step (device information, database copied into
// applicationData's "Devices" folder and read). An expected failure comes back as an error. stop
// is the opening worker's stop request: it reaches the database's copy and read, tested between
// records, and a stopped opening ends with Error::Code::Stopped soon after it is set.
platform::Result<std::shared_ptr<iPod>>
OpenDevice(const DeviceChoice &choice, const platform::FolderItem &applicationData, platform::StopFlag stop);
