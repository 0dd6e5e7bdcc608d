#include "copy/DeviceCopier.h"

#include "device/iPod.h"
#include "platform/ColonPath.h"
#include "platform/UnfinishedFiles.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace DeviceCopier {

namespace {

using Clock = std::chrono::steady_clock;

// What the copying thread and the waiting thread share; kept alive by both.
struct Job {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    platform::Result<void> result;
    std::exception_ptr error;
    bool abandoned = false; // the waiting thread gave up on it
    std::atomic<Clock::rep> lastHeard{Clock::now().time_since_epoch().count()};
};

std::atomic<int> g_abandoned{0};

// How often the waiting thread looks at the stop request.
constexpr auto kLook = std::chrono::milliseconds(20);
// How long a copy told to stop is waited for before it is left to end by itself.
constexpr auto kGrace = std::chrono::milliseconds(500);

} // namespace

platform::Result<void> copy(std::shared_ptr<iPod> device, const std::string &devicePath,
                            const platform::FolderItem &target, DeviceFileSystem::CopyControl control,
                            std::shared_ptr<platform::OpenFolders> folders,
                            std::shared_ptr<platform::UnfinishedFiles> unfinished,
                            std::shared_ptr<std::atomic<bool>> stop, std::chrono::milliseconds answerLimit)
{
    auto job = std::make_shared<Job>();
    control.stop = stop.get();
    control.folders = folders.get();
    control.unfinished = unfinished.get();
    control.progress = [job, progress = std::move(control.progress)](std::uint64_t copied, std::uint64_t total) {
        job->lastHeard.store(Clock::now().time_since_epoch().count());
        if (progress)
            progress(copied, total);
    };
    std::thread worker([job, stop, device = std::move(device), folders = std::move(folders),
                        unfinished = std::move(unfinished), devicePath, target, control = std::move(control)] {
        platform::Result<void> result;
        std::exception_ptr error;
        try {
            result = device->FileSystem().CopyFileFromDevice(devicePath, target, control);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(job->mutex);
        job->result = std::move(result);
        job->error = error;
        job->finished = true;
        if (job->abandoned)
            g_abandoned.fetch_sub(1);
        job->done.notify_all();
    });

    std::unique_lock lock(job->mutex);
    for (;;) {
        if (job->done.wait_for(lock, kLook, [&] { return job->finished; })) {
            lock.unlock();
            worker.join();
            if (job->error)
                std::rethrow_exception(job->error);
            return job->result;
        }
        const bool stopped = stop->load();
        const Clock::time_point heard{Clock::duration(job->lastHeard.load())};
        if (!stopped && Clock::now() - heard < answerLimit)
            continue;
        // Given up: the copy is told to stop. One that ends within a moment (it was between
        // blocks) is waited for, so it leaves nothing behind; one that does not is left to end by
        // itself, with what it holds.
        stop->store(true);
        if (job->done.wait_for(lock, kGrace, [&] { return job->finished; })) {
            lock.unlock();
            worker.join();
            if (job->error)
                std::rethrow_exception(job->error);
            if (job->result || job->result.error().code != platform::Error::Code::Stopped)
                return job->result;
        } else {
            job->abandoned = true;
            g_abandoned.fetch_add(1);
            lock.unlock();
            worker.detach();
        }
        if (stopped)
            return platform::makeError(platform::Error::Code::Stopped, "the copy was stopped", devicePath);
        return platform::makeError(
            platform::Error::Code::Timeout,
            "the device delivered nothing for " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(answerLimit).count()) + " seconds",
            devicePath);
    }
}

int abandonedCopies()
{
    return g_abandoned.load();
}

} // namespace DeviceCopier
