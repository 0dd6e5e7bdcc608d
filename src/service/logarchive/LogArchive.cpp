#include "service/logarchive/LogArchive.h"

#include "platform/Text.h"
#include "service/logarchive/ZipHelper.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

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

// A folder only this process uses, beside the archive's place, removed with what is in it.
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
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    if (ec)
        return makeError(Error::Code::Io, "cannot restrict the archive's permissions: " + ec.message(), path.string());
    return {};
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
    PrivateFolder work(desktop);
    if (!work.valid())
        return makeError(Error::Code::Io, std::string("cannot write to the Desktop: ") + std::strerror(errno),
                         desktop.absolutePath());
    const std::filesystem::path built = work.path() / "archive.zip";
    if (auto made = buildArchive(built, logFolder); !made)
        return made.error();

    // Placed only under a name that is free, on every file system: FAT and exFAT (a Desktop on
    // a USB stick) refuse link(), which the placing primitive does without.
    const std::string name = archiveName(programName, when);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const FolderItem target = platform::firstFreeChild(desktop, name, true);
        auto placed = platform::placeWithoutReplacing(built, target.path());
        if (placed)
            return target;
        if (placed.error().code != Error::Code::Exists)
            return makeError(Error::Code::Io, "cannot place the archive: " + placed.error().message,
                             target.absolutePath());
    }
    return makeError(Error::Code::Failed, "no free name for the archive", desktop.absolutePath());
}

} // namespace LogArchive
