#pragma once
// One device file copied on a thread of its own while the run's thread waits, so that the wait
// can be given up whatever the device does: at a stop request, and when the device has delivered
// nothing for the answer limit (it stopped answering). A read blocked in the kernel or in the
// handheld library cannot be interrupted; the copy given up on is told to stop, is left to end
// on its own, and drops its temporary file when it does. Everything it uses it holds itself.

#include "devicefs/DeviceFileSystem.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

class iPod;

namespace DeviceCopier {

// Copies devicePath of device into target with control (its stop and progress are the copier's
// own). The copy's stop flag, the folders and the record of unfinished files must outlive the
// call, so they come shared and are held for as long as the copy runs. Ends with the copy's own
// result, or:
//   Stopped — stop was set while the copy ran (the answer comes within a moment);
//   Timeout — no block arrived for answerLimit; stop is set then.
platform::Result<void> copy(std::shared_ptr<iPod> device, const std::string &devicePath,
                            const platform::FolderItem &target, DeviceFileSystem::CopyControl control,
                            std::shared_ptr<platform::OpenFolders> folders,
                            std::shared_ptr<platform::UnfinishedFiles> unfinished,
                            std::shared_ptr<std::atomic<bool>> stop, std::chrono::milliseconds answerLimit);

// Copies given up on that have not ended yet.
int abandonedCopies();

} // namespace DeviceCopier
