// The names a run writes under: the pattern's tokens, safe name parts, extensions, the folders
// below the destination and the numbered free sibling of a taken name.

#include "copy/iPodFileExporter.h"

#include "copy/Path.h"
#include "devicedb/Track.h"
#include "platform/Owners.h"
#include "platform/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

using platform::Error;
using platform::FolderItem;

namespace {

constexpr std::int32_t kAudioBook = 8;
constexpr std::size_t kLongestExtension = 8;

enum Token { Title, Artist, Album, TrackNumber, Genre, Composer, AlbumArtist, DiscNumber, Year, TokenCount };

const std::array<const char *, TokenCount> kTokens = {"[Title]",       "[Artist]",     "[Album]",
                                                      "[TrackNumber]", "[Genre]",      "[Composer]",
                                                      "[AlbumArtist]", "[DiscNumber]", "[Year]"};

std::string tokenValue(Token token, const Track &track)
{
    switch (token) {
    case Title:
        return iPodFileExporter::GetSafeTag(track.Title());
    case Artist:
        return iPodFileExporter::GetSafeTag(track.Artist());
    case Album:
        return iPodFileExporter::GetSafeTag(track.Album());
    case TrackNumber: {
        std::string digits = std::to_string(track.TrackNumber());
        return digits.size() < 2 ? "0" + digits : digits;
    }
    case Genre:
        return iPodFileExporter::GetSafeTag(track.Genre());
    case Composer:
        return iPodFileExporter::GetSafeTag(track.Composer());
    case AlbumArtist:
        return iPodFileExporter::GetSafeTag(track.AlbumArtist());
    case DiscNumber:
        return std::to_string(track.DiscNumber());
    case Year:
        return std::to_string(track.Year());
    case TokenCount:
        break;
    }
    return {};
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Cuts UTF-8 text to at most maxBytes without splitting a character.
std::string cutAtCharacter(const std::string &text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The characters FAT and exFAT cannot hold in a name, besides "/" and control characters.
constexpr std::string_view kFatReserved = "\"*<>?\\|";

// One name part as the file system can hold it inside its folder and the user sees it: no "/",
// NUL or control character; a part made of dots only (".", "..") or nothing at all would name
// the folder itself or its parent, so each dot becomes "_"; a leading "." would hide the file or
// folder from ls and file managers, so it becomes "_"; at most 255 bytes, the extension kept.
std::string safeNamePart(std::string stem, const std::string &extension, bool portable)
{
    for (char &c : stem)
        if (c == '/' || isControl(c) || (portable && kFatReserved.find(c) != std::string_view::npos))
            c = '_';
    const std::string whole = stem + extension;
    if (whole.find_first_not_of('.') == std::string::npos)
        return whole.empty() ? "_" : std::string(whole.size(), '_');
    if (stem.empty())
        stem.assign(1, '_'); // the extension alone would be a hidden name
    else if (stem.front() == '.')
        stem.front() = '_';
    return cutAtCharacter(stem, iPodFileExporter::kLongestNameBytes - extension.size()) + extension;
}

bool isInside(const FolderItem &folder, const FolderItem &item)
{
    const auto relative = item.path().lexically_relative(folder.path());
    if (relative.empty() || relative.is_absolute())
        return false;
    for (const auto &part : relative)
        if (part == ".." || part == ".")
            return false;
    return true;
}

} // namespace

std::vector<std::string> iPodFileExporter::ValidFileNamePatternTokens()
{
    return {kTokens.begin(), kTokens.end()};
}

std::string iPodFileExporter::GetSafeTag(const std::string &value)
{
    std::string safe = value;
    for (const std::string &invalid : Path::GetInvalidFileNameChars())
        safe = text::replaceAll(std::move(safe), invalid, "_");
    for (char &c : safe)
        if (c == '/')
            c = '_';
    std::size_t begin = 0, end = safe.size();
    while (begin < end && isBlank(safe[begin]))
        ++begin;
    while (end > begin && isBlank(safe[end - 1]))
        --end;
    safe = safe.substr(begin, end - begin);
    for (char &c : safe)
        if (isControl(c))
            c = '_';
    return safe.empty() ? "Unknown" : safe;
}

std::string iPodFileExporter::_GetExtension(const std::string &path)
{
    const auto colon = path.rfind(':');
    const std::string name = colon == std::string::npos ? path : path.substr(colon + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    const std::string letters = name.substr(dot + 1);
    if (letters.empty() || letters.size() > kLongestExtension)
        return {};
    for (char c : letters)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return {};
    return "." + letters;
}

std::string iPodFileExporter::_GetFileNameWithoutExtension(const FolderItem &file)
{
    const std::string name = file.name();
    return name.substr(0, name.size() - _GetExtension(name).size());
}

std::string iPodFileExporter::GetOutputFileName(const Track &track) const
{
    std::string extension = _GetExtension(track.FilePath());
    if (track.MediaType() == kAudioBook && text::equalsIgnoreCase(extension, ".m4a"))
        extension = ".m4b";

    // One scan from left to right, each token at its first occurrence only: a value is never
    // looked at again, so a title holding "[Artist]" stays as it is.
    std::array<bool, TokenCount> used{};
    std::string named;
    for (std::size_t i = 0; i < _copyFormat.size();) {
        bool replaced = false;
        if (_copyFormat[i] == '[') {
            for (std::size_t t = 0; t < TokenCount && !replaced; ++t) {
                const std::string_view token = kTokens[t];
                if (!used[t] && _copyFormat.compare(i, token.size(), token) == 0) {
                    named += tokenValue(static_cast<Token>(t), track);
                    used[t] = true;
                    i += token.size();
                    replaced = true;
                }
            }
        }
        if (!replaced)
            named += _copyFormat[i++];
    }
    named = text::replaceAll(std::move(named), " :", ":");

    std::vector<std::string> parts = text::split(named, ":");
    if (parts.empty())
        parts.emplace_back();
    for (std::size_t i = 0; i < parts.size(); ++i)
        parts[i] = safeNamePart(parts[i], i + 1 == parts.size() ? extension : std::string(), _portableNames);
    return text::join(parts, ":");
}

bool iPodFileExporter::HoldsAnyName(const FolderItem &folder)
{
    // FAT and exFAT (also through FUSE, where the file-system type says nothing) refuse names
    // holding these characters; one try in the destination tells.
    const FolderItem probe = folder.child(".velistra-" + std::to_string(::getpid()) + "-\"*<>?\\|");
    platform::UniqueFd fd(::open(probe.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return errno == EEXIST;
    fd.reset();
    ::unlink(probe.path().c_str());
    return true;
}

platform::Result<void> iPodFileExporter::MakeFolder(const FolderItem &folder)
{
    struct stat st {};
    if (::lstat(folder.path().c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return {};
        // A link could lead the copy anywhere; a file in the way is the user's.
        return platform::makeError(Error::Code::Refused, "in the way of a folder (a link or a file)",
                                   folder.absolutePath());
    }
    if (errno != ENOENT)
        return platform::makeError(Error::Code::Io, std::strerror(errno), folder.absolutePath());
    if (::mkdir(folder.path().c_str(), 0777) == 0) {
        _createdFolders.push_back(folder);
        return {};
    }
    const int err = errno;
    if (err == EEXIST && folder.isDirectory())
        return {}; // made meanwhile by someone else
    return platform::makeError(Error::Code::Io, std::string("cannot create folder: ") + std::strerror(err),
                               folder.absolutePath());
}

platform::Result<FolderItem> iPodFileExporter::_Combine(const FolderItem &folder, const std::string &relativePath)
{
    const std::vector<std::string> parts = text::split(relativePath, ":");
    FolderItem current = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const FolderItem next = current.child(parts[i]);
        if (next.isNull())
            return platform::makeError(Error::Code::Refused, "not a single folder name", parts[i]);
        // A folder this run has made or looked at stays looked at: an album's tracks share it.
        if (_checkedFolders.count(next.path().native()) == 0) {
            if (auto made = MakeFolder(next); !made)
                return made.error();
            _checkedFolders.insert(next.path().native());
        }
        current = next;
    }
    const FolderItem target = current.child(parts.empty() ? std::string() : parts.back());
    if (target.isNull() || !isInside(folder, target))
        return platform::makeError(Error::Code::Refused, "not a name inside the destination", relativePath);
    return target;
}

FolderItem iPodFileExporter::GetNewFileNameForFile(const FolderItem &file) const
{
    const std::string extension = _GetExtension(file.name());
    const std::string stem = _GetFileNameWithoutExtension(file);
    const FolderItem folder = file.parent();
    // The numbers below the one remembered for this name were taken when last looked at; the
    // search goes on from there, so a thousand tracks of one name cost a thousand looks, not
    // half a million.
    std::uint64_t &next = _nextFreeNumber[folder.path().native() + '/' + stem + '\0' + extension];
    for (std::uint64_t n = std::max<std::uint64_t>(next, 1); n <= kLastCandidateNumber; ++n) {
        const std::string number = std::to_string(n);
        const std::string name =
            cutAtCharacter(stem, kLongestNameBytes - extension.size() - number.size()) + number + extension;
        const FolderItem candidate = folder.child(name);
        if (!candidate.isNull() && !candidate.exists()) {
            next = n;
            return candidate;
        }
    }
    next = kLastCandidateNumber + 1;
    return {};
}
