#include "device/DeviceDetection.h"

#include "device/iPodConnectionListener.h"

DeviceDetection::DeviceDetection(platform::VolumeMonitor::Options volumeSources)
    : mHub(std::move(volumeSources)), miPods(std::make_shared<iPodConnectionListener>())
{
}

DeviceDetection::~DeviceDetection()
{
    mHub.StopWatching();
}

void DeviceDetection::ListenForiPods(std::shared_ptr<core::IObserver> observer)
{
    // The page listens before the hub hears of the listener: the hub's first registration
    // announces every volume mounted now, and those must find the page already listening.
    miPods->AddObserver(observer, "Connected");
    miPods->AddObserver(observer, "Disconnected");
    if (mWatching)
        return;
    mWatching = true;
    mHub.AddObserver(miPods, "Connected");
    mHub.AddObserver(miPods, "Disconnected");
}
