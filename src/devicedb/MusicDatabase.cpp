/*
 * Finds a device's music database file, maps it read-only, reads it into a chunk tree and takes
 * the track and playlist lists from that tree. Parse runs the device path in a fixed order: choose
 * the file, create the root that fits its name, load and read it, then TakeLists. FromBytes and
 * FromFile skip the device and share the later steps through ReadDetached. Damage met while
 * reading the tree is kept in _damage rather than returned, so TakeLists decides whether enough
 * was read to count as success.
 */
#include "devicedb/MusicDatabase.h"

#include "core/AppHelper.h"
#include "devicedb/IMusicDatabaseDevice.h"
#include "devicedb/ListContainerHeader.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "devicefs/DeviceFileSystem.h"
#include "platform/Owners.h"
#include "platform/Text.h"
#include "platform/UsageLog.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

using platform::Error;
using platform::makeError;

namespace {

constexpr const char *CompressedName = "iTunesCDB";
constexpr const char *PlainName = "iTunesDB";
constexpr const char *ReadErrorEvent = "BaseDatabase.ReadDatabaseError";

} // namespace

// The database file mapped read-only. Pages of sections already read are handed back to the
// kernel as the reader moves on, so a large database is not held whole beside its tracks.
class MappedDatabaseFile {
public:
    ~MappedDatabaseFile()
    {
        // Both an empty file and a failed mmap leave m_address at MAP_FAILED, and neither has
        // anything to unmap.
        if (m_address != MAP_FAILED && m_size > 0)
            ::munmap(m_address, m_size);
    }
    // Opens without following a final link or blocking on a FIFO; only a regular file is mapped.
    static platform::Result<std::unique_ptr<MappedDatabaseFile>> open(const platform::FolderItem &file)
    {
        // With O_NOFOLLOW a link as the last path part makes the open fail, which is reported as
        // Io; only ENOENT becomes NotFound. The descriptor closes when this function returns, and
        // the mapping outlives it.
        const platform::UniqueFd fd(::open(file.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.valid())
            return makeError(errno == ENOENT ? Error::Code::NotFound : Error::Code::Io,
                             std::string("database file cannot be opened: ") + std::strerror(errno),
                             file.absolutePath());
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
            return makeError(Error::Code::Io, "database file cannot be read", file.absolutePath());
        if (static_cast<std::uint64_t>(info.st_size) > MaximumDatabaseFileSize)
            return makeError(Error::Code::Refused,
                             "database file larger than " + std::to_string(MaximumDatabaseFileSize) + " bytes",
                             file.absolutePath());
        std::unique_ptr<MappedDatabaseFile> mapped(new MappedDatabaseFile);
        mapped->m_size = static_cast<std::size_t>(info.st_size);
        // mmap refuses a length of zero, so an empty file becomes an object without pages. Its
        // bytes() is an empty span, which ReadTree then reports as an empty database.
        if (mapped->m_size == 0)
            return mapped;
        mapped->m_address = ::mmap(nullptr, mapped->m_size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (mapped->m_address == MAP_FAILED)
            return makeError(Error::Code::Io, std::string("database file cannot be mapped: ") + std::strerror(errno),
                             file.absolutePath());
        // Read once from start to end.
        ::madvise(mapped->m_address, mapped->m_size, MADV_SEQUENTIAL);
        return mapped;
    }
    std::span<const std::byte> bytes() const
    {
        if (m_size == 0)
            return {};
        return {static_cast<const std::byte *>(m_address), m_size};
    }
    // The bytes before offset will not be read again: their pages go back to the kernel a
    // stretch at a time, so the reader holds little more than the stretch it is in.
    void release(std::uint64_t offset)
    {
        static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // Rounded down to a page start, because madvise needs one and the page holding offset is
        // still in use. With 4096-byte pages, offset 1050000 gives 1048576, just enough for the
        // first release; offset 1048575 gives 1044480 and nothing happens yet. The mapping is
        // read-only and backed by the file, so touching a released page again only costs another
        // read.
        const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(offset, m_size)) / page * page;
        if (end < m_released + ReleaseStretch)
            return;
        ::madvise(static_cast<char *>(m_address) + m_released, end - m_released, MADV_DONTNEED);
        m_released = end;
    }

private:
    MappedDatabaseFile() = default;
    static constexpr std::size_t ReleaseStretch = std::size_t{1} << 20;
    void *m_address = MAP_FAILED;
    std::size_t m_size = 0;
    std::size_t m_released = 0;
};

namespace {

// Removes the local copy and its partial form however the read ends.
struct RemoveOnExit {
    // Named before the files exist; those that are missing at the end are skipped, as the partial
    // file is after its rename.
    std::vector<platform::FolderItem> files;
    ~RemoveOnExit()
    {
        for (const auto &file : files)
            if (file.exists())
                (void)file.remove();
    }
};

} // namespace

BaseDatabase::BaseDatabase(IMusicDatabaseDevice *device, platform::FolderItem applicationData)
    : _iPod(device), _applicationData(std::move(applicationData))
{
}

BaseDatabase::~BaseDatabase() = default;

// Different serial numbers give different names, because "_" is itself escaped: "A-1" becomes
// "A_2D1" and "A_1" becomes "A_5F1". No escaped name holds "-" or ".", so none can equal
// "unknown-device" or another device's ".partial" file.
std::string BaseDatabase::LocalCopyName(const std::string &serialNumber)
{
    if (serialNumber.empty())
        return "unknown-device";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : serialNumber) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            name += static_cast<char>(c);
        } else {
            name += '_';
            name += hex[c >> 4];
            name += hex[c & 0xF];
        }
    }
    return name;
}

// Maps the file where it lies unless the file system asks for a local parse. In that case it is
// measured, copied under a partial name, renamed and mapped, so the final name appears only after
// a complete copy.
platform::Result<std::unique_ptr<MappedDatabaseFile>> BaseDatabase::LoadDatabaseFile()
{
    DeviceFileSystem &fileSystem = _iPod->FileSystem();
    if (!fileSystem.ParseDbFilesLocally())
        return MappedDatabaseFile::open(platform::FolderItem(_databaseFilePath));

    // Refused before a byte is copied: a huge file would fill the data folder's disk first.
    auto measured = fileSystem.GetFileLength(_databaseFilePath);
    if (!measured)
        return makeError(Error::Code::Io, "database file cannot be measured: " + measured.error().describe(),
                         _databaseFilePath);
    const std::uint64_t length = measured.value();
    if (length > MaximumDatabaseFileSize)
        return makeError(Error::Code::Refused,
                         "database file larger than " + std::to_string(MaximumDatabaseFileSize) + " bytes",
                         _databaseFilePath);

    const platform::FolderItem devices = _applicationData.child("Devices");
    if (auto made = devices.createAsFolder(true); !made)
        return made.error();
    const std::string name = LocalCopyName(_iPod->SerialNumber());
    const platform::FolderItem copy = devices.child(name);
    const platform::FolderItem partial = devices.child(name + ".partial");
    // Declared before the copy starts, so each later return, failed or not, removes both files.
    RemoveOnExit cleanup{{partial, copy}};
    // A copy left by an earlier run that ended abruptly goes first.
    for (const auto &stale : cleanup.files)
        if (stale.exists())
            if (auto removed = stale.remove(); !removed)
                return removed.error();
    DeviceFileSystem::CopyControl control;
    control.stop = _stop;
    auto copied = fileSystem.CopyFileFromDevice(_databaseFilePath, partial, control);
    // A copy that ran to its end after the stop was requested still counts as stopped, so no parse
    // begins.
    if (copied && _stop && _stop->load())
        copied = makeError(Error::Code::Stopped, "stopped", _databaseFilePath);
    if (!copied && copied.error().code == Error::Code::Stopped)
        return makeError(Error::Code::Stopped, "the database read was stopped", _databaseFilePath);
    if (!copied)
        return makeError(copied.error().code, "database file cannot be copied: " + copied.error().describe(),
                         _databaseFilePath);
    std::error_code ec;
    // The error_code form reports a failure through ec instead of throwing, which keeps it in the
    // Result.
    std::filesystem::rename(partial.path(), copy.path(), ec);
    if (ec)
        return makeError(Error::Code::Io, "database copy cannot be renamed: " + ec.message(), copy.absolutePath());
    // The mapping stays readable after the copy is removed on the way out.
    return MappedDatabaseFile::open(copy);
}

platform::Result<void> BaseDatabase::ReadDatabase(BaseDatabaseElement &root)
{
    auto file = LoadDatabaseFile();
    if (!file)
        return file.error();
    // The mapping is held by file and ends with this call, so whatever root keeps must be its own
    // copy of the bytes.
    return ReadMappedTree(root, *file.value());
}

platform::Result<void> BaseDatabase::ReadMappedTree(BaseDatabaseElement &root, MappedDatabaseFile &file)
{
    return ReadTree(root, file.bytes(), [&file](std::uint64_t offset) { file.release(offset); });
}

platform::Result<void> BaseDatabase::ReadTree(BaseDatabaseElement &root, std::span<const std::byte> bytes,
                                              std::function<void(std::uint64_t)> passed)
{
    if (bytes.empty())
        return makeError(Error::Code::Damaged, "database file is empty", _databaseFilePath);
    // The stream holds a pointer to the hooks, so they are declared first and destroyed last.
    const ReadHooks hooks{_stop, std::move(passed)};
    DatabaseStream stream{platform::ByteView(bytes), &hooks};
    try {
        root.Read(_iPod, stream);
    } catch (const platform::Stopped &) {
        return makeError(Error::Code::Stopped, "the database read was stopped", _databaseFilePath);
    } catch (const platform::ParseError &e) {
        // Damage falls through to the successful return below. A caller learns of it from
        // Damage(), and what root had read by then stays there for TakeLists.
        NoteDamage(e.what());
    } catch (const std::bad_alloc &) {
        NoteDamage("out of memory while reading the database");
    }
    return {};
}

void BaseDatabase::NoteDamage(std::string reason)
{
    // Logged before the move, which empties reason. The two counts stay at zero until TakeLists
    // fills them in.
    platform::usageLog().LogMessage(ReadErrorEvent, reason);
    _damage = DatabaseDamage{std::move(reason)};
}

MusicDatabase::MusicDatabase(IMusicDatabaseDevice &device) : MusicDatabase(device, core::AppHelper::ApplicationData())
{
}

MusicDatabase::MusicDatabase(IMusicDatabaseDevice &device, platform::FolderItem applicationData)
    : BaseDatabase(&device, std::move(applicationData))
{
}

platform::Result<void> MusicDatabase::ChooseDatabaseFile()
{
    const DeviceFileSystem &fileSystem = _iPod->FileSystem();
    const std::string folder = fileSystem.iTunesFolderPath();
    // Turns whatever code the file system gave into Io, so that NotFound from this function means
    // just one thing: neither database file is there.
    const auto cannotFind = [](const Error &error) {
        return makeError(Error::Code::Io, "the device's music database cannot be found: " + error.message, error.where);
    };
    const std::string compressed = fileSystem.CombinePath(folder, CompressedName);
    // Only a regular file that holds something hides the plain database: a file system gives
    // no length for a link, a folder or a FIFO, and an empty compressed file holds no tracks.
    auto hasCompressed = fileSystem.FileExists(compressed);
    if (!hasCompressed)
        return cannotFind(hasCompressed.error());
    if (hasCompressed.value()) {
        auto length = fileSystem.GetFileLength(compressed);
        if (!length)
            return cannotFind(length.error());
        if (length.value() > 0) {
            _databaseFilePath = compressed;
            return {};
        }
    }
    _databaseFilePath = fileSystem.CombinePath(folder, PlainName);
    auto hasPlain = fileSystem.FileExists(_databaseFilePath);
    if (!hasPlain)
        return cannotFind(hasPlain.error());
    if (!hasPlain.value())
        return makeError(Error::Code::NotFound, "the device has no music database", _databaseFilePath);
    return {};
}

// The stop flag is stored first because LoadDatabaseFile and the hooks made in ReadTree take it
// from _stop. The file must be chosen before the root is created, since the root's class follows
// from the path.
platform::Result<void> MusicDatabase::Parse(StopFlag stop)
{
    _stop = stop;
    if (auto chosen = ChooseDatabaseFile(); !chosen)
        return chosen;
    if (IsCompressedPath(_databaseFilePath))
        DatabaseRoot = std::make_shared<iTunesCDBRoot>();
    else
        DatabaseRoot = std::make_shared<iTunesDBRoot>();
    if (auto read = ReadDatabase(*DatabaseRoot); !read)
        return read;
    return TakeLists();
}

bool MusicDatabase::IsCompressedPath(const std::string &path)
{
    // Only the ending counts, so "backup-itunescdb" is compressed too, while "iTunesDB" is not.
    return text::endsWithIgnoreCase(path, CompressedName);
}

platform::Result<std::unique_ptr<MusicDatabase>>
MusicDatabase::ReadDetached(bool compressed, StopFlag stop,
                            const std::function<platform::Result<void>(MusicDatabase &)> &read)
{
    // The constructor is private, which rules out make_unique. It leaves the device pointer null,
    // so the elements' Read methods get a null device on this path.
    std::unique_ptr<MusicDatabase> database(new MusicDatabase());
    database->_stop = stop;
    if (compressed)
        database->DatabaseRoot = std::make_shared<iTunesCDBRoot>();
    else
        database->DatabaseRoot = std::make_shared<iTunesDBRoot>();
    // The root has to exist by now, because the callbacks of FromBytes and FromFile dereference
    // DatabaseRoot.
    if (auto done = read(*database); !done)
        return done.error();
    if (auto taken = database->TakeLists(); !taken)
        return taken.error();
    return database;
}

platform::Result<std::unique_ptr<MusicDatabase>> MusicDatabase::FromBytes(std::span<const std::byte> bytes,
                                                                          bool compressed, StopFlag stop)
{
    return ReadDetached(compressed, stop,
                        [&](MusicDatabase &database) { return database.ReadTree(*database.DatabaseRoot, bytes); });
}

platform::Result<std::unique_ptr<MusicDatabase>> MusicDatabase::FromFile(const platform::FolderItem &file,
                                                                         StopFlag stop)
{
    auto mapped = MappedDatabaseFile::open(file);
    if (!mapped)
        return mapped.error();
    return ReadDetached(IsCompressedPath(file.name()), stop, [&](MusicDatabase &database) {
        // Set before the read so that errors from the tree name this file.
        database._databaseFilePath = file.absolutePath();
        return database.ReadMappedTree(*database.DatabaseRoot, *mapped.value());
    });
}

// Tracks are required and playlists are not: without a track list the result is an error, even if
// the tree read itself returned success.
platform::Result<void> MusicDatabase::TakeLists()
{
    const ListContainerHeader *trackSection =
        DatabaseRoot->GetChildSection(GlobalEnums::MHSDSectionType::TrackListSection);
    // A missing section, a released body and a body of another class all end as null here, and so
    // as "no track list".
    const auto *container =
        trackSection ? dynamic_cast<const TrackListContainer *>(trackSection->GetListContainer()) : nullptr;
    TracksList = container ? container->GetTrackList() : nullptr;
    if (!TracksList) {
        if (_damage)
            return makeError(Error::Code::Damaged,
                             "the music database is damaged before its tracks: " + _damage->reason, _databaseFilePath);
        return makeError(Error::Code::Damaged,
                         DatabaseRoot->Valid() ? "the music database has no track list" : "not a music database",
                         _databaseFilePath);
    }
    PlaylistsList = DatabaseRoot->GetPlaylistList();
    if (!PlaylistsList) {
        // An own list stands in, so PlaylistsList is not null after success. Damage noted earlier
        // is kept, as it probably explains the gap and its reason is the more exact one.
        PlaylistsList = std::make_shared<PlaylistList>();
        if (!_damage) {
            NoteDamage("the music database has no playlist list");
        }
    }
    // Needs both lists in place, so it follows the checks above.
    PlaylistsList->ResolveTracks(*TracksList);
    // Filled last, when both lists are final; this also covers damage noted just above for a
    // missing playlist list.
    if (_damage) {
        _damage->tracksRead = TracksList->Count();
        _damage->playlistsRead = PlaylistsList->Playlists().size();
    }
    return {};
}
