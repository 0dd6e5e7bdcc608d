#pragma once
// The parsed music database of one device: chooses the database file ("iTunesCDB" before
// "iTunesDB"), reads a local copy of it into the chunk tree and exposes the track and playlist
// lists. Built and parsed on the device-opening worker; handed to the GUI complete and only read
// there. The device object owns it; the lists are shared with the pages and the copy engine.

#include "devicedb/iTunesDBRoot.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class BaseDatabaseElement;
class MappedDatabaseFile;
class IMusicDatabaseDevice;
class PlaylistList;
class TrackList;

// The largest database file read. A full 160 GB device keeps some 40 MiB; the ceiling stops a
// damaged or hostile file from filling memory.
constexpr std::uint64_t MaximumDatabaseFileSize = std::uint64_t{512} << 20;

// What went wrong in a database that was read only in part.
struct DatabaseDamage {
    std::string reason; // for the log: what was wrong and at which offset
    std::size_t tracksRead = 0;
    std::size_t playlistsRead = 0;
};

class BaseDatabase {
public:
    // applicationData: the program's per-version data folder; the local copy goes into its
    // "Devices" folder.
    BaseDatabase(IMusicDatabaseDevice *device, platform::FolderItem applicationData);
    virtual ~BaseDatabase();

    IMusicDatabaseDevice *iPod() const { return _iPod; }
    const std::string &DatabaseFilePath() const { return _databaseFilePath; }

    // Gets a readable copy of the database file, reads the whole tree into root and removes the
    // copy again on every path out. Errors about the file itself (missing, cannot be copied or
    // read, longer than MaximumDatabaseFileSize, which is checked before anything is copied) are
    // returned; damage in the tree is handled as by ReadTree.
    platform::Result<void> ReadDatabase(BaseDatabaseElement &root);
    // Reads the tree from bytes. A failure of the tree read is reported to the usage log
    // ("BaseDatabase.ReadDatabaseError", with the reason) and kept as Damage(); the sections read
    // before it stay in root. An empty input is an error, not damage; a stop request ends the
    // read with Stopped (not damage, no report).
    // passed, when given, hears how far the reader has come in bytes.
    platform::Result<void> ReadTree(BaseDatabaseElement &root, std::span<const std::byte> bytes,
                                    std::function<void(std::uint64_t)> passed = nullptr);
    const std::optional<DatabaseDamage> &Damage() const { return _damage; }

    // The local copy's file name: the serial number's ASCII letters and digits as they are, any
    // other byte as "_" and two hex digits, so a device cannot name a path; "unknown-device" for
    // an empty serial number.
    static std::string LocalCopyName(const std::string &serialNumber);

protected:
    std::int32_t Version() const { return 0; }

    void NoteDamage(std::string reason);

    IMusicDatabaseDevice *_iPod;
    platform::FolderItem _applicationData;
    StopFlag _stop = nullptr;
    std::string _databaseFilePath;
    std::optional<DatabaseDamage> _damage;

    // Reads the tree from a mapped file, handing its pages back as the reader passes them.
    platform::Result<void> ReadMappedTree(BaseDatabaseElement &root, MappedDatabaseFile &file);

private:
    platform::Result<std::unique_ptr<MappedDatabaseFile>> LoadDatabaseFile();
};

class MusicDatabase : public BaseDatabase {
public:
    // The local copy goes into the program's per-version data folder (core::AppHelper).
    explicit MusicDatabase(IMusicDatabaseDevice &device);
    MusicDatabase(IMusicDatabaseDevice &device, platform::FolderItem applicationData);

    // Chooses the file ("iTunesCDB" only when it is a regular file that holds something, else
    // "iTunesDB"), reads it and resolves the playlists. On success TracksList, PlaylistsList and
    // DatabaseRoot are set; when Damage() is set the database was read only in part (the tracks
    // and playlists before the damage are there; a missing playlist section gives an empty list).
    // Fails with NotFound (no database file), Io (copy or read failed), Refused (file too large),
    // Damaged (empty, not a database, no readable track section) or Stopped: stop, when given, is
    // the opening worker's stop request, tested before and after the copy and between chunks.
    platform::Result<void> Parse(StopFlag stop = nullptr);
    // The same from bytes already in memory, without a device (tests, fuzzing, benchmarks).
    static platform::Result<std::unique_ptr<MusicDatabase>> FromBytes(std::span<const std::byte> bytes, bool compressed,
                                                                      StopFlag stop = nullptr);
    // The same from a database file read where it lies, loaded as a device's local copy is
    // (tools). A name ending in "iTunesCDB" (any letter case) is read as the compressed form.
    static platform::Result<std::unique_ptr<MusicDatabase>> FromFile(const platform::FolderItem &file,
                                                                     StopFlag stop = nullptr);
    static bool IsCompressedPath(const std::string &path);

    std::shared_ptr<TrackList> TracksList;
    std::shared_ptr<iTunesDBRoot> DatabaseRoot;
    std::shared_ptr<PlaylistList> PlaylistsList;

private:
    MusicDatabase() : BaseDatabase(nullptr, {}) {}
    // A database without a device, filled by read.
    static platform::Result<std::unique_ptr<MusicDatabase>>
    ReadDetached(bool compressed, StopFlag stop, const std::function<platform::Result<void>(MusicDatabase &)> &read);
    platform::Result<void> ChooseDatabaseFile();
    // Takes the lists from a read root and resolves the playlists.
    platform::Result<void> TakeLists();
};
