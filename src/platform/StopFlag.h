#pragma once
// The one stop request every long job polls: copying, opening a device down to its database
// read, and the handheld layer. It points at the running ui::Worker's flag (or at a copy run's
// own); null when nobody can stop the job. The owner sets it from any thread; the job reads it.

#include <atomic>

namespace platform {

using StopFlag = const std::atomic<bool> *;

inline bool stopRequested(StopFlag stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

} // namespace platform
