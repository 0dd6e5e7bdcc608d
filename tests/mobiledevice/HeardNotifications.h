#pragma once
// Device notifications as a backend delivers them on its own thread, for tests to wait on.

#include "mobiledevice/backend/Backend.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

struct HeardNotifications {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<mobiledevice::DeviceNotification> all;

    mobiledevice::NotificationCallback callback()
    {
        return [this](const mobiledevice::DeviceNotification &n) {
            std::lock_guard lock(mutex);
            all.push_back(n);
            changed.notify_all();
        };
    }
    bool waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return all.size() >= count; });
    }
};
