#pragma once
// Byte counts for people: 1000-based units with "##.##" ("1.5 MB", "999 Bytes",
// "0 Bytes"). Stateless; safe from any thread.

#include <cstdint>
#include <string>

namespace core::FileSize {

// The unit is the largest whose value reaches 1; when rounding to two decimals
// would show 1000 of it, the next unit up is taken ("1 MB" for 999 999 bytes,
// never "1000 KB").
std::string DisplayFileSize(std::uint64_t size);
// With a unit ("b", "kb", "mb", "gb", "tb", any case): the bare value in that
// unit, no suffix; another unit gives "". An empty unit is
// DisplayFileSize(size).
std::string DisplayFileSize(const std::string &unit, std::uint64_t size);

} // namespace core::FileSize
