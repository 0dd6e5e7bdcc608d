#pragma once
// The one copy loop of a device file, for every kind of device: the file systems open their file
// as a ByteSource and hand it here with the caller's CopyControl. Runs on the calling thread.

#include "devicefs/ByteSource.h"
#include "devicefs/DeviceFileSystem.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

// Copies source into destination. The bytes go into a temporary file beside destination (an
// unnamed one where the file system makes them, else a hidden ".part" file written down in
// control.unfinished), with the mode cp gives a new file; it takes the name only once every byte
// of the source's length has arrived, by control.replace. A failed or stopped copy leaves no file
// and destination as it was. control.progress is told after every block with what has arrived
// and the length; control.stop is checked before anything is made, between blocks and before
// the name is taken.
// Ends with the source's own error for a failed length or read, or:
//   Refused — the length, or what arrives, is above control.longest (checked before reading);
//   Io      — the file ended before its length, ran past it, or the destination refused a write;
//   Full    — the destination has no room left;
//   Exists  — the name is taken and control.replace is NeverReplace;
//   Stopped — control.stop was set.
platform::Result<void> copyIntoPlace(ByteSource &source, const platform::FolderItem &destination,
                                     const DeviceFileSystem::CopyControl &control);
