#include "service/logarchive/LogArchive.h"

#include "platform/Text.h"
#include "service/logarchive/ZipHelper.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace LogArchive {

using platform::Error;
using platform::FolderItem;
using platform::makeError;

namespace {

// libzip writes no file for an archive without entries; an empty log folder still gives a valid
// archive: the 22-byte end-of-central-directory record alone.
bool writeEmptyArchive(const std::filesystem::path &path)
{
    static const char emptyArchive[22] = {'P', 'K', 5, 6};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(emptyArchive, sizeof emptyArchive);
    out.close();
    return bool(out);
}

constexpr std::size_t kCopyChunk = 256 * 1024;

// A folder only this process uses, removed with what is in it.
class PrivateFolder {
public:
    explicit PrivateFolder(const FolderItem &parent)
    {
        std::string pattern = (parent.path() / ".velistra-export-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~PrivateFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;
    bool valid() const { return !m_path.empty(); }
    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

platform::Result<void> buildArchive(const std::filesystem::path &path, const FolderItem &logFolder)
{
    int status = 0;
    ZipHelper::ArchiveOwner archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &status));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, status);
        Error e = makeError(Error::Code::Io, std::string("cannot create the archive: ") + zip_error_strerror(&error),
                            path.string());
        zip_error_fini(&error);
        return e;
    }
    if (logFolder.isDirectory()) {
        if (auto added = ZipHelper::ZipFolder(archive.get(), logFolder, ""); !added)
            return added;
    }
    const bool empty = zip_get_num_entries(archive.get(), 0) == 0;
    // Closing reads every file and writes the archive; it fails as a whole, and a failed
    // archive is still ours to discard.
    if (zip_close(archive.get()) != 0)
        return makeError(Error::Code::Io, std::string("cannot write the archive: ") + zip_strerror(archive.get()),
                         path.string());
    archive.release(); // zip_close freed it
    if (empty && !writeEmptyArchive(path))
        return makeError(Error::Code::Io, "cannot write the archive", path.string());
    return {};
}

// The finished archive written front to back into a private (0600) temporary file beside
// target, which takes target's name only while it is free.
platform::Result<void> writeBeside(const std::filesystem::path &built, const FolderItem &target)
{
    platform::UniqueFd source(::open(built.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.valid())
        return makeError(Error::Code::Io, std::string("cannot read the archive: ") + std::strerror(errno),
                         built.string());
    platform::TemporaryFileBeside temp(target);
    if (!temp.valid())
        return temp.openError();
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (;;) {
        const ssize_t n = ::read(source.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return makeError(Error::Code::Io, std::string("cannot read the archive: ") + std::strerror(errno),
                             built.string());
        if (n == 0)
            break;
        if (!platform::writeAll(temp.fd(), buffer.data(), static_cast<std::size_t>(n)))
            return makeError(Error::Code::Io, std::string("cannot write the archive: ") + std::strerror(errno),
                             temp.item().absolutePath());
    }
    if (::fsync(temp.fd()) != 0)
        return makeError(Error::Code::Io, std::string("cannot write the archive: ") + std::strerror(errno),
                         temp.item().absolutePath());
    return temp.commit(false);
}

} // namespace

std::string archiveName(const std::string &programName, platform::TimePoint when)
{
    return programName + " " + text::replaceAll(platform::sqlDateTime(platform::toLocal(when)), ":", ".") + ".zip";
}

platform::Result<FolderItem> exportLogs(const FolderItem &logFolder, const FolderItem &desktop,
                                        const std::string &programName, platform::TimePoint when)
{
    if (!desktop.isDirectory()) {
        if (auto made = desktop.createAsFolder(true); !made)
            return made.error();
    }
    // Built among the system's temporary files, not on the Desktop: the zip writer goes back to
    // fill in each entry's sizes, and a FAT driver that ignores writes over bytes already
    // written (fusefat does) would keep a broken archive without a word. Created with its mode
    // (0600), so a file system that refuses chmod (FAT, exFAT) has nothing to refuse.
    std::error_code ec;
    PrivateFolder work(FolderItem(std::filesystem::temp_directory_path(ec)));
    if (!work.valid())
        return makeError(Error::Code::Io, std::string("cannot make a folder for the archive: ") + std::strerror(errno),
                         std::filesystem::temp_directory_path(ec).string());
    const std::filesystem::path built = work.path() / "archive.zip";
    if (auto made = buildArchive(built, logFolder); !made)
        return made.error();

    // Placed only under a name that is free, on every file system: FAT and exFAT (a Desktop on
    // a USB stick) refuse link(), which the placing primitive does without.
    const std::string name = archiveName(programName, when);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const FolderItem target = platform::firstFreeChild(desktop, name, true);
        auto placed = writeBeside(built, target);
        if (placed)
            return target;
        if (placed.error().code != Error::Code::Exists)
            return makeError(Error::Code::Io, "cannot place the archive: " + placed.error().message,
                             target.absolutePath());
    }
    return makeError(Error::Code::Failed, "no free name for the archive", desktop.absolutePath());
}

} // namespace LogArchive
