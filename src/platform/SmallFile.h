#pragma once
// The one road for reading the small files the program relies on (its settings, its
// preference store, the iTunes preferences, the head of the iTunes library). Any of them may be
// something other than a file by accident or malice: a FIFO would block start-up for good, a
// link to /dev/zero or a sparse file of gigabytes would never end or exhaust memory. So the
// file is opened without blocking and without following a link, must be a regular file, and is
// read only up to a ceiling that fits what it holds. Any thread.

#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

// The whole file. Refused when it is not a regular file (a FIFO, a folder, a device, a link)
// or holds more than ceilingBytes; a missing file is NotFound.
Result<std::vector<std::uint8_t>> readSmallFile(const std::filesystem::path &path, std::uint64_t ceilingBytes);

// At most headBytes from the start of a regular file, and whether that was all of it.
struct FileHead {
    std::vector<std::uint8_t> bytes;
    bool isWhole = false;
};
Result<FileHead> readFileHead(const std::filesystem::path &path, std::uint64_t headBytes);

} // namespace platform
