#pragma once
// The hub of mounted volumes: keeps the table of volumes mounted now and announces each one,
// iPod or not, to its observers as "Connected" (value: the volume's root platform::FolderItem)
// and "Disconnected" (value: the volume's mount path as std::string, the absolutePath() of the
// folder item announced on arrival). A volume is known by its mount path, the same identity on
// arrival and removal, so a removed volume never stays listed and a second arrival of a known
// volume is not announced again.
//
// GUI thread only. The first AddObserver starts watching (platform::VolumeMonitor) and announces
// the volumes already mounted to that first observer; later observers hear only later changes.

#include "core/Subject.h"
#include "platform/FolderItem.h"
#include "platform/VolumeMonitor.h"

#include <map>
#include <memory>
#include <string>

class MacVolumePlugAndPlay {
public:
    explicit MacVolumePlugAndPlay(platform::VolumeMonitor::Options sources);
    ~MacVolumePlugAndPlay();
    MacVolumePlugAndPlay(const MacVolumePlugAndPlay &) = delete;
    MacVolumePlugAndPlay &operator=(const MacVolumePlugAndPlay &) = delete;

    void AddObserver(std::shared_ptr<core::IObserver> observer, const std::string &eventName);
    // A mount or an unmount as the volume monitor reports it.
    void Event_GotNotification(const platform::VolumeEvent &event);
    // Stops and joins the watcher; the tables stay as they are.
    void StopWatching();

private:
    platform::VolumeMonitor::Options m_sources;
    std::unique_ptr<core::Subject> mSubject;
    std::unique_ptr<platform::VolumeMonitor> mWorkSpaceCenter; // set once watching has started
    std::map<std::string, platform::FolderItem> mVolumes;      // by mount path
};
