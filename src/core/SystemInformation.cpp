/*
 * Reads the first os-release file it can, picks out the VERSION_ID value and, for the general
 * form, shortens it to two fields. The parsing works on given text and touches no files.
 */
#include "core/SystemInformation.h"

#include "platform/FolderItem.h"
#include "platform/Text.h"

namespace core::SystemInformation {

namespace {
// os-release is a few hundred bytes; anything past this is not the file we
// expect.
constexpr std::uint64_t kMaxOsReleaseBytes = 64 * 1024;
} // namespace

std::string VersionFromOsRelease(std::string_view osRelease)
{
    for (const auto &rawLine : text::split(osRelease, "\n")) {
        const std::string line = text::trim(rawLine);
        if (!line.starts_with("VERSION_ID="))
            continue;
        // 11 is the length of "VERSION_ID=". Quotes go only as a matching pair, so a lone one
        // stays.
        std::string value = text::trim(std::string_view(line).substr(11));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return text::trim(value);
    }
    return {};
}

std::string GeneralVersion(std::string_view version)
{
    const std::string trimmed = text::trim(version);
    if (trimmed.empty())
        return {};
    const auto fields = text::split(trimmed, ".");
    return fields.size() >= 2 ? fields[0] + "." + fields[1] : fields[0];
}

std::string MacOSVersion()
{
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        auto bytes = platform::FolderItem(path).readAll(kMaxOsReleaseBytes);
        // The first file that can be read decides, even when it lacks the field; the second is
        // then not tried.
        if (bytes)
            return VersionFromOsRelease(std::string(bytes->begin(), bytes->end()));
    }
    return {};
}

std::string MacOSVersionGeneral()
{
    return GeneralVersion(MacOSVersion());
}

} // namespace core::SystemInformation
