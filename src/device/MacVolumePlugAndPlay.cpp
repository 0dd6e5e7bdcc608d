/*
 * Turns volume reports into observer notifications, with mVolumes deciding what is news. Mounts
 * found at the start and mounts reported later both go through Event_GotNotification, so a volume
 * seen both ways is announced once.
 */
#include "device/MacVolumePlugAndPlay.h"

#include "platform/Ui.h"

MacVolumePlugAndPlay::MacVolumePlugAndPlay(platform::VolumeMonitor::Options sources) : m_sources(std::move(sources)) {}

MacVolumePlugAndPlay::~MacVolumePlugAndPlay()
{
    StopWatching();
}

void MacVolumePlugAndPlay::AddObserver(std::shared_ptr<core::IObserver> observer, const std::string &eventName)
{
    if (!mSubject)
        mSubject = std::make_unique<core::Subject>();
    mSubject->AddObserver(std::move(observer), eventName);
    // The first registration uses up the announcement of mounted volumes, whatever its event name,
    // so register for "Connected" first.
    if (mWorkSpaceCenter)
        return;
    mWorkSpaceCenter = std::make_unique<platform::VolumeMonitor>(m_sources);
    const auto mounted =
        mWorkSpaceCenter->start([this](const platform::VolumeEvent &event) { Event_GotNotification(event); });
    for (const platform::Volume &volume : mounted)
        Event_GotNotification({platform::VolumeEvent::Kind::Mounted, volume});
}

void MacVolumePlugAndPlay::Event_GotNotification(const platform::VolumeEvent &event)
{
    const platform::FolderItem root(event.volume.root);
    const std::string key = root.absolutePath();
    if (event.kind == platform::VolumeEvent::Kind::Mounted) {
        const bool known = mVolumes.contains(key);
        mVolumes.insert_or_assign(key, root);
        if (!known && mSubject)
            mSubject->NotifyObservers("Connected", root);
        return;
    }
    // An unmount of a path that is not in the table stays silent.
    if (mVolumes.erase(key) > 0 && mSubject)
        mSubject->NotifyObservers("Disconnected", key);
}

void MacVolumePlugAndPlay::StopWatching()
{
    // The stopped monitor object is kept, so a later AddObserver does not start a new watch.
    if (mWorkSpaceCenter)
        mWorkSpaceCenter->stop();
}
