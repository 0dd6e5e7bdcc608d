#include "platform/UnfinishedFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

// A record holds one path per temporary file, each ended by a NUL (a path cannot hold one).
// Far more than any run writes; a longer file is not ours and is not read.
constexpr std::uint64_t kLongestRecord = 64 << 20;
constexpr std::string_view kRecordSuffix = ".record";

std::string recordName()
{
    std::random_device random;
    char name[64];
    std::snprintf(name, sizeof name, "run-%ld-%08x%.*s", static_cast<long>(::getpid()), random(),
                  static_cast<int>(kRecordSuffix.size()), kRecordSuffix.data());
    return name;
}

} // namespace

bool isTemporaryName(const std::string &name)
{
    constexpr std::string_view suffix = ".part";
    constexpr std::size_t hexDigits = 8;
    // "." + at least one character + "." + 8 hex digits + ".part"
    if (name.size() < 1 + 1 + 1 + hexDigits + suffix.size() || name.front() != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::size_t dot = name.size() - suffix.size() - hexDigits - 1;
    if (name[dot] != '.')
        return false;
    for (std::size_t i = dot + 1; i < dot + 1 + hexDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

std::shared_ptr<UnfinishedFiles> UnfinishedFiles::begin(const FolderItem &folder)
{
    if (folder.isNull() || (!folder.isDirectory() && !folder.createAsFolder(true)))
        return nullptr;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const FolderItem record = folder.child(recordName());
        UniqueFd fd(
            ::open(record.path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        // Held while the run lives; the kernel lets go when the process ends, however it ends.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            ::unlink(record.path().c_str());
            return nullptr;
        }
        return std::shared_ptr<UnfinishedFiles>(new UnfinishedFiles(record, std::move(fd)));
    }
    return nullptr;
}

UnfinishedFiles::~UnfinishedFiles()
{
    ::unlink(m_record.path().c_str());
}

void UnfinishedFiles::made(const fs::path &temporaryFile)
{
    std::string line = temporaryFile.string();
    line.push_back('\0');
    std::lock_guard lock(m_mutex);
    // One write to an append-only file: whole or not at all, whatever ends the process after it.
    if (!writeAll(m_fd.get(), reinterpret_cast<const std::uint8_t *>(line.data()), line.size()))
        std::fprintf(stderr, "cannot note the temporary file %s\n", line.c_str());
}

std::size_t UnfinishedFiles::removeLeftovers(const FolderItem &folder)
{
    std::size_t removed = 0;
    for (const FolderItem &record : folder.children()) {
        const std::string name = record.name();
        if (name.size() <= kRecordSuffix.size() ||
            name.compare(name.size() - kRecordSuffix.size(), kRecordSuffix.size(), kRecordSuffix) != 0)
            continue;
        UniqueFd fd(::open(record.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_size) > kLongestRecord)
            continue;
        // A record still locked belongs to a run of a program that is running now.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        std::size_t start = 0;
        for (std::size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
            const fs::path file(text.substr(start, end - start));
            start = end + 1;
            struct stat entry {};
            if (file.is_absolute() && isTemporaryName(file.filename().string()) && ::lstat(file.c_str(), &entry) == 0 &&
                S_ISREG(entry.st_mode) && ::unlink(file.c_str()) == 0)
                ++removed;
        }
        ::unlink(record.path().c_str());
    }
    return removed;
}

} // namespace platform
