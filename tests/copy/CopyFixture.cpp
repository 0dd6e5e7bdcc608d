/*
 * Builds a small iPod volume on disk from plain track and playlist specs and opens it through the
 * real device code. The constructor writes the track files and then the database before it opens
 * the device, because opening reads that database. The file system handed to the device passes
 * copies on to the standard one and runs a test's hooks between blocks. The prompt and the
 * importer stand at the other end of a copy: they note each call first and then answer as the test
 * has set them up.
 */
#include "CopyFixture.h"

#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace fs = std::filesystem;
using platform::FolderItem;

namespace copytest {

TestDevice::TestDevice(const std::vector<TestTrack> &tracks, const std::vector<TestPlaylist> &playlists,
                       const fs::path &root)
{
    fs::path base = root;
    if (base.empty()) {
        // Kept as a member so that the temporary folder lives as long as the device; with a root
        // from the caller it stays null and the folder is the caller's.
        own = std::make_unique<support::TempDir>();
        base = own->path();
    }
    volume = base / "TESTPOD";
    fs::create_directories(volume / "iPod_Control" / "iTunes");
    itdbwriter::DatabaseSpec spec;
    for (const TestTrack &t : tracks) {
        // A track without bytes still enters the database, with size 0, so a test can have a track
        // whose file is absent.
        if (!t.bytes.empty())
            support::writeFile(fileOf(t), t.bytes);
        itdbwriter::TrackSpec track;
        track.id = t.id;
        track.mediaType = t.mediaType;
        track.fileSize = static_cast<std::uint32_t>(t.bytes.size());
        track.rating = t.rating;
        track.playCount = t.playCount;
        track.texts = {{1, t.title}, {2, t.location}, {3, t.album}, {4, t.artist}};
        spec.tracks.push_back(track);
    }
    for (const TestPlaylist &p : playlists) {
        itdbwriter::PlaylistSpec playlist;
        playlist.name = p.name;
        playlist.master = p.master ? 1 : 0;
        playlist.trackIds = p.trackIds;
        spec.playlists.push_back(playlist);
    }
    // Both lists are empty together, so front() is reached only when there is a first playlist.
    // Unless the test leads with a master of its own, one holding all tracks is put in front,
    // which makes the test's last playlist the last on the device too.
    if (spec.playlists.empty() || !playlists.front().master) {
        itdbwriter::PlaylistSpec master;
        master.name = "TESTPOD";
        master.master = 1;
        for (const TestTrack &t : tracks)
            master.trackIds.push_back(t.id);
        spec.playlists.insert(spec.playlists.begin(), master);
    }
    support::writeFile(volume / "iPod_Control" / "iTunes" / "iTunesDB", itdbwriter::buildDatabase(spec));
    fs::create_directories(base / "data");
    auto hooked = std::make_unique<HookedFileSystem>(
        FolderItem(volume), "IPod", "ipod_control:iTunes:", "ipod_control:", "ipod_control:Artwork:", "Photos:");
    hooked->ParseDBFilesLocally(true);
    // The plain pointer is taken before the move, after which hooked is empty; tests set their
    // hooks through it.
    fileSystem = hooked.get();
    auto opened = iPod::Open(std::move(hooked), FolderItem(base / "data"));
    if (!opened)
        throw std::runtime_error("cannot open the test device: " + opened.error().describe());
    device = opened.value();
}

platform::Result<void> HookedFileSystem::CopyFileFromDevice(const std::string &devicePath,
                                                            const FolderItem &destination,
                                                            const CopyControl &control) const
{
    // The caller's control is const, so a copy carries the wrapped progress function; its stop
    // flag is still the caller's.
    CopyControl hooked = control;
    hooked.progress = [&](std::uint64_t copied, std::uint64_t total) {
        // Marked as fired before the hook runs, so a hook that throws or starts another copy is
        // not run twice. The mark belongs to the file system and not to one copy, and it is not
        // set while no hook is installed.
        if (!m_fired && afterFirstBlock) {
            m_fired = true;
            afterFirstBlock(devicePath);
        }
        // The test's hooks come before the caller's progress function, so what they change is
        // already in force when the caller hears of the block.
        if (afterEachBlock && control.stop)
            afterEachBlock(*control.stop);
        if (control.progress)
            control.progress(copied, total);
    };
    return StandardFileSystem::CopyFileFromDevice(devicePath, destination, hooked);
}

fs::path TestDevice::fileOf(const TestTrack &track) const
{
    fs::path file = volume;
    // The first colon is dropped, or the split would begin with an empty part:
    // ":iPod_Control:Music:F00:T1.mp3" becomes iPod_Control/Music/F00/T1.mp3 below the volume. The
    // location must hold at least one character.
    for (const std::string &part : text::split(track.location.substr(1), ":"))
        file /= part;
    return file;
}

std::shared_ptr<Track> TestDevice::track(std::int32_t id) const
{
    for (const auto &t : device->Tracks()->ReturnAllTracks())
        if (t->Id() == id)
            return t;
    return nullptr;
}

TrackArray TestDevice::tracks(const std::vector<std::int32_t> &ids) const
{
    TrackArray out;
    // Order and repeats are kept, which the run tests rely on for a track chosen twice. An unknown
    // id puts a null into the list.
    for (std::int32_t id : ids)
        out.push_back(track(id));
    return out;
}

TrackArray TestDevice::allTracks() const
{
    return device->Tracks()->ReturnAllTracks();
}

PlaylistArray TestDevice::playlists() const
{
    return device->Playlists()->Playlists();
}

std::vector<std::string> listing(const fs::path &folder)
{
    std::vector<std::string> out;
    // A missing folder gives the same empty list as an empty one.
    if (!fs::exists(folder))
        return out;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        std::string name = entry.path().lexically_relative(folder).generic_string();
        // A link to a folder is listed like a file, and the iterator does not descend into it.
        if (entry.is_directory() && !entry.is_symlink())
            name += "/";
        out.push_back(name);
    }
    // The order in which a folder is walked is unspecified, so only a sorted list can be compared
    // with an expected one.
    std::sort(out.begin(), out.end());
    return out;
}

platform::Result<FileCopyPromptAnswer> ScriptedPrompt::Ask(const FolderItem &existing)
{
    asked.push_back(existing.name());
    if (whileAsking)
        whileAsking();
    // The question is already counted here: with two answers, the second question reads answers[1]
    // and the third gets the default.
    if (asked.size() > answers.size())
        return FileCopyPromptAnswer{};
    return answers[asked.size() - 1];
}

bool RecordingImporter::CanImport()
{
    calls.push_back({"can", {}});
    return true;
}

void RecordingImporter::SetActivePlaylist(const std::string &name)
{
    calls.push_back({"playlist", name});
}

platform::Result<FolderItem> RecordingImporter::ImportFile(const FolderItem &file, const Track &track,
                                                           LocalCopy localCopy)
{
    // Noted before the throw, so a failed import still appears among the calls.
    calls.push_back({"import", file.name(), track.Id(), localCopy});
    if (throwOnImport)
        throw std::runtime_error("iTunes is not answering");
    return file;
}

std::int32_t RecordingImporter::FinishImport()
{
    calls.push_back({"finish", {}});
    return lostAtFinish;
}

int RecordingImporter::count(const std::string &what) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call &c) { return c.what == what; }));
}

} // namespace copytest
