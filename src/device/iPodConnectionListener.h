#pragma once
// Passes on, from the volume hub, only the volumes that hold "iPod_Control": "Connected" with the
// volume's root platform::FolderItem, "Disconnected" with its mount path (std::string). The
// device-selection page observes it. GUI thread only; made once and kept for the whole run.

#include "core/IObserver.h"
#include "core/Subject.h"
#include "platform/FolderItem.h"

#include <map>
#include <string>

class iPodConnectionListener : public core::Subject, public core::IObserver {
public:
    // Always false, so the hub's other observers hear the message too. A "Connected" value that
    // is not a folder item, or a "Disconnected" value that is not text, raises std::bad_any_cast.
    bool Notify(core::Subject &subject, const std::string &eventName, const std::any &value) override;

private:
    std::map<std::string, platform::FolderItem> miPods; // by mount path
};
