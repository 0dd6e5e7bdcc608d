#pragma once
// How the run finds mounted iPods: one volume hub over the volume sources the application's
// context names, and the one iPod listener on it. Made by the application object (a test makes
// its own, so no test sees the machine's real mounts) and handed to every device-selection page.
// The first page that listens starts the watching; the hub announces the volumes mounted then
// to it, and later pages hear only what changes, so the listener keeps the table of iPods the
// pages share.
//
// GUI thread only.

#include "device/MacVolumePlugAndPlay.h"
#include "platform/VolumeMonitor.h"

#include <memory>

namespace core {
class IObserver;
}
class iPodConnectionListener;

class DeviceDetection {
public:
    explicit DeviceDetection(platform::VolumeMonitor::Options volumeSources);
    ~DeviceDetection();
    DeviceDetection(const DeviceDetection &) = delete;
    DeviceDetection &operator=(const DeviceDetection &) = delete;

    // observer hears the iPod listener's "Connected" and "Disconnected" from now on; the first
    // call starts watching, so the volumes mounted now reach it at once.
    void ListenForiPods(std::shared_ptr<core::IObserver> observer);

private:
    MacVolumePlugAndPlay mHub;
    std::shared_ptr<iPodConnectionListener> miPods;
    bool mWatching = false;
};
