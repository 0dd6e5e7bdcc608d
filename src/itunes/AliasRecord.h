#pragma once
// The Mac alias record (version 2) that iTunes keeps under "alis:1:iTunes Library Location":
// the volume and target names and the POSIX-path and mount-point tags that say where the
// library folder lies. Parsed from untrusted bytes; resolving only looks, it never creates.
// Any thread.

#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace itunes {

struct AliasRecord {
    // Extra-data tags of a version 2 record that we read; every other tag is passed over.
    static constexpr std::int16_t kUnicodeTargetName = 14;
    static constexpr std::int16_t kUnicodeVolumeName = 15;
    static constexpr std::int16_t kPosixPath = 18;       // path from the volume's root
    static constexpr std::int16_t kPosixMountPoint = 19; // where that volume is mounted
    static constexpr std::int16_t kEndOfTags = -1;

    std::uint16_t kind = 0; // 0 a file, 1 a folder
    std::string volumeName;
    std::string targetName;
    std::optional<std::string> posixPath;
    std::optional<std::string> mountPoint;

    static platform::Result<AliasRecord> parse(std::span<const std::uint8_t> bytes);

    // The absolute path the record names: the mount point (unless it is "/") followed by the
    // POSIX path. Nothing when the record has no POSIX path or the result is not absolute.
    std::optional<std::filesystem::path> targetPath() const;
    // The target when it is an existing folder; a stale alias resolves to nothing.
    std::optional<std::filesystem::path> resolveFolder() const;
};

} // namespace itunes
