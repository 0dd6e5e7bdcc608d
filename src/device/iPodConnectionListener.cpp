/*
 * Keeps the mount paths of accepted volumes in miPods, because a disconnection brings only a path
 * and the volume's folders can no longer be inspected.
 */
#include "device/iPodConnectionListener.h"

#include "device/StandardFileSystem.h"
#include "platform/Text.h"

bool iPodConnectionListener::Notify(core::Subject &, const std::string &eventName, const std::any &value)
{
    if (text::equalsIgnoreCase(eventName, "Connected")) {
        const auto &volume = std::any_cast<const platform::FolderItem &>(value);
        if (!IsiPodVolume(volume))
            return false;
        // Asked before the insert: a repeated connection refreshes the stored item but is not
        // announced twice.
        const bool known = miPods.contains(volume.absolutePath());
        miPods.insert_or_assign(volume.absolutePath(), volume);
        if (!known)
            NotifyObservers("Connected", value);
    } else if (text::equalsIgnoreCase(eventName, "Disconnected")) {
        if (miPods.erase(std::any_cast<const std::string &>(value)) > 0)
            NotifyObservers("Disconnected", value);
    }
    return false;
}
