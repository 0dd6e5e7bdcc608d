/*
 * Checks a device path part by part, then rebuilds it from the accepted parts, so that "//a/./b/"
 * and "/a/b" come out as the same text.
 */
#include "platform/HandheldPath.h"

#include "platform/Text.h"

namespace platform {

Result<std::vector<std::string>> handheldPathParts(std::string_view path)
{
    if (const auto nul = path.find('\0'); nul != std::string_view::npos)
        return makeError(Error::Code::Refused, "a device path holds a NUL", std::string(path.substr(0, nul)));
    std::vector<std::string> parts;
    for (std::string &part : text::split(path, "/")) {
        if (part.empty() || part == ".")
            continue;
        // Just the exact part ".." is refused; a name such as "..a" passes as an ordinary part.
        if (part == "..")
            return makeError(Error::Code::Refused, "a device path leads upwards", std::string(path));
        parts.push_back(std::move(part));
    }
    return parts;
}

Result<std::string> handheldPath(std::string_view path)
{
    auto parts = handheldPathParts(path);
    if (!parts)
        return parts.error();
    return std::string("/").append(text::join(parts.value(), "/"));
}

} // namespace platform
