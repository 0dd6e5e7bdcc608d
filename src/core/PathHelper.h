#pragma once
// The last field of a "/"-separated device path. Stateless; safe from any
// thread.

#include <string>
#include <string_view>

namespace core::PathHelper {

// "iTunes_Control/iTunes/iTunesCDB" → "iTunesCDB"; "Photos/" and "" → "".
std::string GetFileName(std::string_view path);

} // namespace core::PathHelper
