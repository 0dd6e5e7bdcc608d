/*
 * Opens the chosen device by which alternative the variant holds: a string is taken as a volume
 * path, while a handheld must already be connected or its conversion returns an error.
 */
#include "device/DeviceChoice.h"

#include "device/iPhone.h"
#include "device/iPod.h"

platform::Result<std::shared_ptr<iPod>> OpenDevice(const DeviceChoice &choice,
                                                   const platform::FolderItem &applicationData, platform::StopFlag stop)
{
    if (const auto *path = std::get_if<std::string>(&choice.value))
        return iPod::CreateiPod(platform::FolderItem(*path), applicationData, stop);
    const auto &handheld = std::get<std::shared_ptr<iPhone>>(choice.value);
    return handheld->ConvertToiPod(applicationData, stop);
}
