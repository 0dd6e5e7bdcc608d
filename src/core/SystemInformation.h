#pragma once
// The operating system's version, read from /etc/os-release (VERSION_ID); no
// command is run. Stateless; safe from any thread.

#include <string>
#include <string_view>

namespace core::SystemInformation {

// VERSION_ID, unquoted and trimmed ("12"); "" when the file or the field is
// missing.
std::string MacOSVersion();
// The first two dot-separated fields ("22.04" of "22.04.3"), one field whole,
// or "".
std::string MacOSVersionGeneral();

// The same, over given os-release text and version text (tests).
std::string VersionFromOsRelease(std::string_view osRelease);
std::string GeneralVersion(std::string_view version);

} // namespace core::SystemInformation
