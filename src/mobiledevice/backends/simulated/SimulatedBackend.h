#pragma once
// A simulated handheld backend served from a folder, for tests and the demo. Every visible child
// folder of the root is one plugged-in device, named by its device id (UDID); it arrives when the
// folder appears and leaves when the folder goes (move a finished folder in with `mv`, as a mount
// appears whole). Inside a device folder:
//   values.ini   "Key = value" lines: the device values (DeviceName, ProductVersion, SerialNumber,
//                FirmwareVersion); "Paired = false" makes a device this computer has not paired
//   afc/         the tree the AFC service shows, "/" being afc/ itself
//   faults.ini   per-call fault injection, read at every call: "CallName = status" fails every
//                call of that name, "CallName = status after N" lets the first N succeed. Call names
//                are those of MobileDevice.h (AMDeviceStartSession, AFCFileRefRead …).
//                "AFCFileRefRead = overlong" makes a read claim one byte more than was asked for.
//                The status "hang" makes the call stop answering: it waits, until the line is gone
//                from the file (or ten minutes have passed), and then goes on as if nothing had
//                happened.
//   fileinfo.ini "/path = S_IFLNK" lines: the "st_ifmt" the service reports for an existing path.
// Symbolic links inside afc/ are reported as links and never followed out of the tree.

#include "mobiledevice/backend/Backend.h"

#include <memory>
#include <string>

namespace mobiledevice {

std::shared_ptr<Backend> makeSimulatedBackend(const std::string &rootFolder);

} // namespace mobiledevice
