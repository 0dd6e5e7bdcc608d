/*
 * Reads files and file information over a handheld's AFC connection. Open and GetFileInfo both
 * fetch the connection from the iPhone and turn the caller's path into the device path before
 * asking; the path as given is kept for error messages and for Length. An open stream holds the
 * AFC file handle, which Read uses until Close drops it. Failed device calls come back as errors
 * built from their status.
 */
#include "device/iPhoneFile.h"

#include "core/PathHelper.h"
#include "device/iPhone.h"
#include "platform/HandheldPath.h"
#include "platform/Text.h"

#include <charconv>

using platform::Error;
using platform::makeError;
namespace md = mobiledevice;

namespace {

// The "st_ifmt" texts in the order they are compared, with the kind each names.
constexpr std::pair<const char *, iPhoneFileInfo::FileType> kFileTypes[] = {
    {"S_IFDIR", iPhoneFileInfo::FileType::Directory},   {"S_IFREG", iPhoneFileInfo::FileType::RegularFile},
    {"S_IFBLK", iPhoneFileInfo::FileType::BlockDevice}, {"S_IFCHR", iPhoneFileInfo::FileType::CharacterDevice},
    {"S_IFIFO", iPhoneFileInfo::FileType::Fifo},        {"S_IFLNK", iPhoneFileInfo::FileType::SymbolicLink},
    {"S_IFMT", iPhoneFileInfo::FileType::FormatMask},   {"S_IFSOCK", iPhoneFileInfo::FileType::Socket},
};

// Callers tell a missing file from a lost connection by the code chosen here, so a new status that
// means either needs its own case; the rest become Io. The path in the error is the caller's, not
// the converted one.
Error statusError(const std::string &call, md::Status status, const std::string &path)
{
    Error::Code code = Error::Code::Io;
    if (status == md::kObjectNotFound)
        code = Error::Code::NotFound;
    else if (status == md::kNotAvailable || status == md::kConnectionClosed)
        code = Error::Code::Unavailable;
    return makeError(code, call + " failed with status " + std::to_string(status), path);
}

// Fills error only when it returns null. The shared pointer keeps the connection object alive for
// the caller's whole request, even if the iPhone drops its own handle meanwhile.
std::shared_ptr<md::AFCConnection> connectionOf(const iPhone &phone, const std::string &path, Error &error)
{
    auto connection = phone.AFCHandle();
    if (!connection)
        error = makeError(Error::Code::Unavailable, "the device is not connected", path);
    return connection;
}

} // namespace

iPhoneFile::iPhoneFile(std::shared_ptr<iPhone> phone, std::string path, md::AFCFileOwner file)
    : _phone(std::move(phone)), _fileName(std::move(path)), _file(std::move(file))
{
}

iPhoneFile::~iPhoneFile()
{
    Close();
}

platform::Result<std::unique_ptr<iPhoneFile>> iPhoneFile::Open(std::shared_ptr<iPhone> phone, const std::string &path)
{
    Error error;
    const auto connection = connectionOf(*phone, path, error);
    if (!connection)
        return error;
    const auto devicePath = platform::handheldPath(path);
    if (!devicePath)
        return devicePath.error();
    md::AFCFileOwner file;
    if (const md::Status s = md::AFCFileRefOpen(connection, devicePath.value(), file); s != md::kSuccess)
        return statusError("AFCFileRefOpen", s, path);
    return std::unique_ptr<iPhoneFile>(new iPhoneFile(std::move(phone), path, std::move(file)));
}

platform::Result<std::int32_t> iPhoneFile::Read(std::byte *buffer, std::int32_t count)
{
    if (!_file)
        return makeError(Error::Code::Failed, "the file is closed", _fileName);
    if (count <= 0)
        return 0;
    // length goes in as the room in buffer and comes back as the count read. It starts from a
    // positive int32, so a count no larger than asked fits the cast back.
    auto length = static_cast<std::uint32_t>(count);
    if (const md::Status s = md::AFCFileRefRead(*_file, buffer, length); s != md::kSuccess)
        return statusError("AFCFileRefRead", s, _fileName);
    return static_cast<std::int32_t>(length);
}

platform::Result<std::int64_t> iPhoneFile::Length() const
{
    // Asks the device anew on each call, by path and not through the open handle, so it does not
    // depend on _file and can fail like any request.
    auto info = GetFileInfo(*_phone, _fileName);
    if (!info)
        return info.error();
    return info->Size;
}

void iPhoneFile::Close()
{
    // A null _file is the mark of a closed stream: Read and CanRead test it, and it lets the
    // destructor follow an explicit Close.
    if (_file) {
        md::AFCFileRefClose(*_file);
        _file.reset();
    }
}

platform::Result<iPhoneFileInfo> iPhoneFile::GetFileInfo(iPhone &phone, const std::string &path)
{
    iPhoneFileInfo info;
    info.Path = path;
    info.Name = core::PathHelper::GetFileName(path);
    const auto devicePath = platform::handheldPath(path);
    if (!devicePath)
        return devicePath.error();
    Error error;
    const auto connection = connectionOf(phone, path, error);
    if (!connection)
        return error;
    md::FileInfoDictionary values;
    if (const md::Status s = md::AFCFileInfoOpen(*connection, devicePath.value(), values); s != md::kSuccess)
        return statusError("AFCFileInfoOpen", s, path);
    if (const auto size = values.find("st_size"); size != values.end()) {
        std::int64_t parsed = 0;
        const char *end = size->second.data() + size->second.size();
        const auto [ptr, ec] = std::from_chars(size->second.data(), end, parsed);
        // The whole text must be one non-negative number: "120" gives 120, while "120x" stops
        // before the x and gives 0, as do "-5" and a number too large for int64.
        info.Size = ec == std::errc() && ptr == end && parsed >= 0 ? parsed : 0;
    }
    if (const auto kind = values.find("st_ifmt"); kind != values.end()) {
        for (const auto &[name, type] : kFileTypes) {
            if (text::equalsIgnoreCase(kind->second, name)) {
                info.Type = type;
                break;
            }
        }
    }
    // A link is reported as a directory when the device can open it as one; otherwise it stays
    // SymbolicLink. This costs one more device request, for links only.
    if (info.Type == iPhoneFileInfo::FileType::SymbolicLink) {
        md::AFCDirectoryOwner directory;
        if (md::AFCDirectoryOpen(*connection, devicePath.value(), directory) == md::kSuccess)
            info.Type = iPhoneFileInfo::FileType::Directory;
    }
    return info;
}
