#pragma once
// The backend for real iPhones and iPod touches: libimobiledevice over usbmuxd
// (USBMUXD_SOCKET_ADDRESS "UNIX:<path>", else /var/run/usbmuxd). On a desktop usbmuxd usually
// runs only while a phone is plugged in, so the backend follows its socket as it appears, goes
// and comes back. It checks an existing pairing the way libimobiledevice does (a pairing record,
// a validation for devices before version 7, a session that starts) and never creates one: a
// device the user has not trusted on this computer fails its connection with kNotPaired.

#include "mobiledevice/backend/Backend.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace mobiledevice {

// Where an installed usbmuxd program lies.
std::vector<std::filesystem::path> usbmuxdPrograms();

// programs: where to look for usbmuxd; it counts as missing only when none of them is there and
// its socket is absent.
std::shared_ptr<Backend> makeImobiledeviceBackend(std::vector<std::filesystem::path> programs = usbmuxdPrograms());

} // namespace mobiledevice
