#pragma once
// What a stray or malicious entry can be where the program expects one of its small files: a
// FIFO (an open blocks for good), a folder, a 2 GB sparse file (size without space), a link to
// /dev/zero (never ends) and a property list nested 200 000 levels deep (a recursive parser
// runs out of stack). Each case names itself for SCOPED_TRACE.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

enum class Hostile { Fifo, Folder, SparseTwoGigabytes, LinkToDevZero, DeepPropertyList };

struct HostileCase {
    Hostile kind;
    const char *name;
};
const std::vector<HostileCase> &hostileCases();

// Replaces whatever is at path with the hostile entry.
void makeHostile(const std::filesystem::path &path, Hostile kind);

// An XML property list of depth nested arrays ("<plist>" not counted).
std::string deepXmlPropertyList(std::size_t depth);

} // namespace support
