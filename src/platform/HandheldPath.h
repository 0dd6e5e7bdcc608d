#pragma once
// The one check and form of a path on a handheld ("/"-separated, below its AFC service's root),
// for every road a path takes to one: the handheld layer asks the device under it, the simulated
// handheld resolves it in its folder. Paths come from the device's own database, so a ".." part
// is refused, never resolved, and so is a NUL (which would end the path early on its way down to
// a C call). Any thread.

#include "platform/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The parts of path, in order, empty and "." parts dropped (so "//a/./b/" has the parts a, b and
// the root has none). Refused for a ".." part or a NUL anywhere.
Result<std::vector<std::string>> handheldPathParts(std::string_view path);

// The same parts as one absolute path: "/" and the parts joined with "/" ("/" for the root).
Result<std::string> handheldPath(std::string_view path);

} // namespace platform
