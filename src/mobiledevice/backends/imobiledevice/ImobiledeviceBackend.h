#pragma once
// The backend for real iPhones and iPod touches: libimobiledevice over usbmuxd. It is started
// only when usbmuxd's socket exists (USBMUXD_SOCKET_ADDRESS "UNIX:<path>", else
// /var/run/usbmuxd). It validates an existing pairing and never creates one: a device the user
// has not trusted on this computer fails its connection with kNotPaired.

#include "mobiledevice/Backend.h"

#include <memory>

namespace mobiledevice {

std::shared_ptr<Backend> makeImobiledeviceBackend();

} // namespace mobiledevice
