#pragma once
// A mounted iPod volume made for one test: a database written from track and playlist specs,
// each track's file beside it, opened as the real device object. Plus a scripted name-clash
// prompt, a recording importer and a listing of what a run left in its destination.

#include "copy/IFileCopyPrompt.h"
#include "copy/IITunesImporter.h"
#include "device/StandardFileSystem.h"
#include "device/iPod.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "itdbwriter/ItdbWriter.h"
#include "support/TestFiles.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace copytest {

struct TestTrack {
    std::int32_t id;
    std::string title, artist, album;
    std::string location; // as the database stores it, ":iPod_Control:Music:F00:A.mp3"
    std::string bytes;    // the file's contents; no file is written when empty
    std::int32_t mediaType = 1;
    std::uint8_t rating = 0;
    std::int32_t playCount = 0;
};

struct TestPlaylist {
    std::string name;
    bool master = false;
    std::vector<std::int32_t> trackIds;
};

// The volume's own file system, with a hook run once, after the first block of the first copy.
class HookedFileSystem : public StandardFileSystem {
public:
    using StandardFileSystem::StandardFileSystem;
    platform::Result<void> CopyFileFromDevice(const std::string &devicePath, const platform::FolderItem &destination,
                                              const CopyControl &control) const override;

    std::function<void(const std::string &devicePath)> afterFirstBlock;
    // Run after every block of every copy, with the copy's stop flag (a slow device).
    std::function<void(const std::atomic<bool> &stop)> afterEachBlock;

private:
    mutable bool m_fired = false;
};

class TestDevice {
public:
    // A volume folder named "TESTPOD" below root (a temporary folder when root is empty).
    TestDevice(const std::vector<TestTrack> &tracks, const std::vector<TestPlaylist> &playlists,
               const std::filesystem::path &root = {});

    std::shared_ptr<Track> track(std::int32_t id) const;
    TrackArray tracks(const std::vector<std::int32_t> &ids) const;
    TrackArray allTracks() const;
    PlaylistArray playlists() const;
    std::filesystem::path fileOf(const TestTrack &track) const;

    std::unique_ptr<support::TempDir> own;
    std::filesystem::path volume;
    std::shared_ptr<iPod> device;
    HookedFileSystem *fileSystem = nullptr; // owned by device
};

// Every entry below folder, relative, "/"-separated, folders ending in "/", sorted.
std::vector<std::string> listing(const std::filesystem::path &folder);

class ScriptedPrompt : public IFileCopyPrompt {
public:
    platform::Result<FileCopyPromptAnswer> Ask(const platform::FolderItem &existing) override;

    std::vector<platform::Result<FileCopyPromptAnswer>> answers; // in order; Skip once they run out
    std::vector<std::string> asked;                              // the clashing files' names
    std::function<void()> whileAsking;
};

class RecordingImporter : public IITunesImporter {
public:
    struct Call {
        std::string what;  // "playlist", "import", "can", "finish"
        std::string value; // playlist name, or the file's name
        std::int32_t trackId = 0;
        LocalCopy localCopy = LocalCopy::KeepAlways;
    };
    bool CanImport() override;
    void SetActivePlaylist(const std::string &name) override;
    platform::Result<platform::FolderItem> ImportFile(const platform::FolderItem &file, const Track &track,
                                                      LocalCopy localCopy) override;
    std::int32_t FinishImport() override;

    std::vector<Call> calls;
    bool throwOnImport = false;
    std::int32_t lostAtFinish = 0; // imports iTunes could not keep, as FinishImport answers
    int count(const std::string &what) const;
};

} // namespace copytest
