#pragma once
// The statuses of the MobileDevice stand-in: 0 is success, -1 means the backend (or the one
// function asked for) is not available. Any other value is the backend's own failure code; the
// few a caller must tell apart have names here, and both backends report them alike.

#include <cstdint>

namespace mobiledevice {

using Status = std::int32_t;

inline constexpr Status kSuccess = 0;
inline constexpr Status kNotAvailable = -1;
// The AFC service's "no such file or folder" (AFC_E_OBJECT_NOT_FOUND).
inline constexpr Status kObjectNotFound = 8;
// A call on a connection that was closed (the device left, or the program is ending).
inline constexpr Status kConnectionClosed = 1000;
// The device is not paired with this computer, or the pairing is no longer valid.
inline constexpr Status kNotPaired = 1001;
// The device or the link to it failed (a dropped connection, a reply that makes no sense).
inline constexpr Status kDeviceFailed = 1002;
// The device's lockdown service answered, but its reply came cut short or could not be read.
inline constexpr Status kGarbledReply = 1003;

} // namespace mobiledevice
