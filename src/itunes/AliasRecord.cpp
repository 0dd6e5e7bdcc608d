/*
 * Decodes a version 2 alias record into names and paths, then turns those into a file system path.
 * The parser reads the fixed fields first and then walks the tagged items, whose Unicode names
 * replace the short fixed ones. Reads outside the record end in a ParseError, which becomes a
 * Damaged result. Only resolving a folder looks at the disk.
 */
#include "itunes/AliasRecord.h"

#include "platform/ByteView.h"
#include "platform/Text.h"

#include <QString>

namespace itunes {

using platform::ByteView;
using platform::Error;

namespace {

// Layout of the fixed part of a version 2 record (all fields big-endian).
constexpr std::size_t kRecordSizeOffset = 4;
constexpr std::size_t kVersionOffset = 6;
constexpr std::size_t kKindOffset = 8;
constexpr std::size_t kVolumeNameOffset = 10; // Pascal string, 27 characters at most
constexpr std::size_t kVolumeNameCapacity = 27;
constexpr std::size_t kTargetNameOffset = 50; // Pascal string, 63 characters at most
constexpr std::size_t kTargetNameCapacity = 63;
constexpr std::size_t kFirstTagOffset = 150;
constexpr std::uint16_t kSupportedVersion = 2;

// The length byte is capped at the field's capacity, so a volume name claiming 200 characters
// yields 27 and never runs into the next field.
std::string pascalString(const ByteView &view, std::size_t offset, std::size_t capacity)
{
    const std::size_t length = std::min<std::size_t>(view.u8(offset), capacity);
    // Classic names are Mac Roman; anything outside ASCII is replaced rather than guessed.
    return text::sanitizeUtf8(view.text(offset + 1, length));
}

// The data begins with its own count of UTF-16 units, separate from the tag's length. Units are
// appended singly, so surrogate pairs meet again in the QString before the conversion to UTF-8.
std::string utf16beName(const ByteView &data)
{
    const std::size_t count = data.u16be(0);
    QString name;
    for (std::size_t i = 0; i < count; ++i)
        name.append(QChar(data.u16be(2 + 2 * i)));
    return name.toStdString();
}

} // namespace

platform::Result<AliasRecord> AliasRecord::parse(std::span<const std::uint8_t> bytes)
{
    try {
        const ByteView whole(std::as_bytes(bytes), 0, "alias");
        const std::size_t recordSize = whole.u16be(kRecordSizeOffset);
        if (recordSize > whole.size())
            return platform::makeError(Error::Code::Damaged, "alias record longer than its data");
        // Bytes after the stated record size are ignored, and every later read is bounded by that
        // size, not by the buffer.
        const ByteView view = whole.sub(0, recordSize, "alias");
        if (view.u16be(kVersionOffset) != kSupportedVersion)
            return platform::makeError(Error::Code::Damaged, "unsupported alias record version");

        AliasRecord record;
        record.kind = view.u16be(kKindOffset);
        record.volumeName = pascalString(view, kVolumeNameOffset, kVolumeNameCapacity);
        record.targetName = pascalString(view, kTargetNameOffset, kTargetNameCapacity);

        std::size_t offset = kFirstTagOffset;
        // Only the end tag leaves this loop normally; a record without one runs off the view and
        // is reported as cut short. When a tag repeats, the last one wins.
        while (true) {
            const auto tag = static_cast<std::int16_t>(view.u16be(offset));
            if (tag == kEndOfTags)
                break;
            const std::size_t length = view.u16be(offset + 2);
            const ByteView data = view.sub(offset + 4, length, "alias tag");
            switch (tag) {
            case kUnicodeTargetName:
                record.targetName = utf16beName(data);
                break;
            case kUnicodeVolumeName:
                record.volumeName = utf16beName(data);
                break;
            case kPosixPath:
                record.posixPath = text::sanitizeUtf8(data.text(0, length));
                break;
            case kPosixMountPoint:
                record.mountPoint = text::sanitizeUtf8(data.text(0, length));
                break;
            default:
                break;
            }
            // A tag at 150 with 5 data bytes takes 4 + 5 + 1, so the next starts at 160. The step
            // is at least 4, so even empty tags move on.
            offset += 4 + length + (length & 1); // tag data is padded to an even length
        }
        return record;
    } catch (const platform::ParseError &e) {
        return platform::makeError(Error::Code::Damaged, "alias record cut short", std::to_string(e.fileOffset()));
    }
}

std::optional<std::filesystem::path> AliasRecord::targetPath() const
{
    if (!posixPath || posixPath->empty() || posixPath->find('\0') != std::string::npos)
        return std::nullopt;
    std::string full = *posixPath;
    // The POSIX path is relative to the mount point even when it starts with a slash:
    // "/Volumes/Disk/" and "/Music" give "/Volumes/Disk/Music". For the root volume it is already
    // complete.
    if (mountPoint && !mountPoint->empty() && *mountPoint != "/") {
        std::string mount = *mountPoint;
        while (mount.size() > 1 && mount.back() == '/')
            mount.pop_back();
        full = mount + (full.front() == '/' ? "" : "/") + full;
    }
    std::filesystem::path path(full);
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> AliasRecord::resolveFolder() const
{
    const auto path = targetPath();
    std::error_code ec;
    // The error_code form keeps a missing or unreadable path from throwing; it gives no folder, as
    // does a path to a plain file.
    if (!path || !std::filesystem::is_directory(*path, ec))
        return std::nullopt;
    return path;
}

} // namespace itunes
