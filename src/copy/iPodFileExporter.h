#pragma once
// One copy run from an opened device to a folder on the computer: every chosen track copied at
// most once to "[Artist]:[Album]:[Title]"-style paths below the destination, name clashes
// settled (skip, first free numbered name, or ask), files handed to an optional iTunes importer
// that mirrors the device's playlists, folders the run made and left empty removed, and a
// counted result. PerformCopy runs on the copy worker; only StopCopying may be called from
// another thread. A copied file is written under a temporary name and placed only where no file
// exists, so nothing the user had is ever overwritten. The result is complete when PerformCopy
// returns it and the engine does not touch it after that.

#include "copy/FilenameCollisionBehavior.h"
#include "copy/IFileCopyPrompt.h"
#include "copy/IITunesImporter.h"
#include "copy/iPodFileExporterResult.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "platform/ColonPath.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"
#include "platform/Settings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class iPod;
namespace platform {
class UnfinishedFiles;
}
class Playlist;
class Track;

class iPodFileExporter {
public:
    using FilenameCollisionBehavior = ::FilenameCollisionBehavior;
    using ProgressEventHandler = std::function<void(const Track &)>;
    using CompletedEventHandler = std::function<void(const std::string &)>;

    // The longest name one folder entry may have on the file systems we write to (ext4, FAT32,
    // exFAT all stop at 255; FAT counts UTF-16 units, which UTF-8 bytes never undercount).
    static constexpr std::size_t kLongestNameBytes = 255;
    // GetNewFileNameForFile tries "name1" … "name100000000" before it gives up.
    static constexpr std::uint64_t kLastCandidateNumber = 100000000;

    // masterPlaylistLabel names the iTunes playlist that receives the device's master playlist
    // on an import (the MasterPlaylistLabel setting of the application context).
    explicit iPodFileExporter(std::shared_ptr<::iPod> device,
                              std::string masterPlaylistLabel = platform::Settings::defaultText("MasterPlaylistLabel"));
    virtual ~iPodFileExporter() = default;

    std::shared_ptr<iPodFileExporterResult> Result() const { return _result; }
    void SetTracksToCopy(TrackArray tracks);
    void SetPlaylistsToCopy(PlaylistArray playlists) { _copyPlaylists = std::move(playlists); }
    const TrackArray &TracksToCopy() const { return _copyTracks; }
    const PlaylistArray &PlaylistsToCopy() const { return _copyPlaylists; }
    // The chosen tracks, or with none chosen the tracks of the playlists.
    std::int32_t TrackCount() const;
    std::uint64_t BytesToCopy() const;

    // One run; destination must exist. The importer is borrowed for the run and may be null.
    // Every per-track failure is counted and the run goes on; a failure around the loops is
    // logged, and the result (with the counts reached) is still returned and reported.
    std::shared_ptr<iPodFileExporterResult> PerformCopy(const platform::FolderItem &destination,
                                                        const std::string &pattern, IITunesImporter *importer,
                                                        FilenameCollisionBehavior behaviour);
    // Any thread: the run stops after the file being copied (which is abandoned, leaving
    // nothing behind) and still reports its result.
    void StopCopying();
    bool StopRequested() const { return _abortFlag.load(); }
    // Any thread: the device has gone (its volume unmounted, the handheld unplugged). The run
    // stops at once, the file in hand abandoned and counted as failed, and its result names the
    // device; a run not started yet copies nothing. Also found by the run itself when a copy
    // fails and the device's root is no longer there.
    void DeviceDisconnected(const std::string &deviceName);

    // The track's relative target, ":"-separated, every part a single safe name.
    std::string GetOutputFileName(const Track &track) const;
    // The first free "<stem>N<extension>" beside file, N from 1; null when none is free. Within a
    // run the search for a name goes on from the number it last gave out, not from 1 again.
    virtual platform::FolderItem GetNewFileNameForFile(const platform::FolderItem &file) const;
    static std::vector<std::string> ValidFileNamePatternTokens();

    // A tag value as one name part: ":", "/", NUL and control characters become "_", white
    // space around goes, and an empty value becomes "Unknown".
    static std::string GetSafeTag(const std::string &value);
    // "." plus the letters and digits after the last "." of the last ":"-part, when there are 1
    // to 8 of them after a non-empty stem; otherwise no extension at all.
    static std::string _GetExtension(const std::string &path);
    static std::string _GetFileNameWithoutExtension(const platform::FolderItem &file);

    ProgressEventHandler ProgressEvent; // once per track, before its copy
    CompletedEventHandler Completed;    // once per run, with the summary line
    // Asked when the rule is Prompt and a target exists; without one such clashes are skipped.
    IFileCopyPrompt *FileCopyPrompt = nullptr;
    // Set by the page that made the destination for this run: only then may a destination that
    // ends up empty be removed.
    bool DestinationCreatedForRun = false;
    // The program's folder for records of the hidden temporary files a run makes (FAT, exFAT),
    // so that the next start removes what a run that never ended left; null: no record.
    platform::FolderItem UnfinishedFilesFolder;
    // How long the device may deliver nothing while a file is copied before the run takes it
    // for hung, stops, and says so in the result's EndReason. A stop request ends the file in
    // hand at once, whatever the device does.
    static constexpr std::chrono::milliseconds kDeviceAnswerLimit{30000};
    std::chrono::milliseconds DeviceAnswerLimit = kDeviceAnswerLimit;
    // A track's file may be this much longer than the size the device's database gives, and
    // no longer: a device that keeps sending cannot fill the destination.
    static std::uint64_t LongestFileFor(std::uint64_t databaseSize)
    {
        return databaseSize + databaseSize / 64 + (1u << 20);
    }

    std::shared_ptr<::iPod> iPod;

private:
    void PerformTracksCopy(IITunesImporter *importer);
    void PerformPlaylistCopy(IITunesImporter *importer);
    void RaiseProgressEvent(const Track &track);
    // What became of one track's copy: only a Copied file was written by this run.
    struct CopyOutcome {
        // NoFreeName: renaming found no free name; the loop reports it as its own failure.
        enum class Kind { Copied, Skipped, Failed, Stopped, NoFreeName } kind;
        platform::FolderItem file;
    };
    CopyOutcome CopyTrack(const std::shared_ptr<Track> &track);
    // The one attempt of a track: progress, copy, import and record, inside the per-track trap.
    void HandleTrack(const std::shared_ptr<Track> &track, IITunesImporter *importer, const char *errorEvent);
    // Puts an already imported track into the active playlist as well.
    void ReAddTrack(const Track &track, IITunesImporter *importer);
    bool ShouldCopyTrack(const Track &track) const;
    bool TrackHasBeenCopied(const Track &track) const;
    platform::FolderItem ReturnTrackLocation(const Track &track) const;
    void DeleteEmptyFolders();
    // A stopped run's result says how it ended and how many chosen tracks it never came to.
    void RecordEnding();
    // The folders for relativePath below folder, made where missing and recorded; the item the
    // last part names. Refuses to pass through a link or a non-folder.
    platform::Result<platform::FolderItem> _Combine(const platform::FolderItem &folder,
                                                    const std::string &relativePath);
    // Makes folder where missing (recorded as made by this run); a real folder already there
    // will do, a link or a file in the way is Refused.
    platform::Result<void> MakeFolder(const platform::FolderItem &folder);
    // Whether the folder's file system takes any character but "/" and NUL in a name.
    static bool HoldsAnyName(const platform::FolderItem &folder);
    platform::Result<void> CopyBytes(const std::string &devicePath, const platform::FolderItem &target,
                                     const Track &track);
    // Ends the run after the track in hand, for a reason the result page shows.
    void EndRun(const std::string &reason);
    // Sets the stop flag of the device copy under way, if any.
    void StopCurrentCopy();
    // Reports a failed track: the usage event to the vendor service, the reason to the program
    // log.
    void LogTrackError(const char *eventName, const Track &track, const std::string &devicePath,
                       const std::string &target, const std::string &reason) const;

    TrackArray _copyTracks;
    // The chosen tracks again, for the playlist loop's question whether a playlist entry was
    // chosen: one look-up per entry instead of a walk over every chosen track.
    std::unordered_set<const Track *> _chosenTracks;
    PlaylistArray _copyPlaylists;
    platform::FolderItem _copyFolder;
    std::string _copyFormat;
    FilenameCollisionBehavior _collisionBehaviour = FilenameCollisionBehavior::Skip;
    std::shared_ptr<iPodFileExporterResult> _result;
    std::atomic<bool> _abortFlag{false};
    std::atomic<bool> _disconnected{false}; // never cleared: a gone device stays gone
    mutable std::mutex _disconnectedMutex;
    std::string _disconnectedName;                // under _disconnectedMutex
    std::mutex _stopMutex;                        // guards the next one
    std::shared_ptr<std::atomic<bool>> _copyStop; // the stop flag of the device copy under way
    std::shared_ptr<platform::OpenFolders> _deviceFolders;
    std::string _deviceName; // for messages, read when the run starts
    std::shared_ptr<platform::UnfinishedFiles> _unfinished;
    TrackArray _skippedTracks;
    std::map<const Track *, platform::FolderItem> _copiedTracks;
    std::set<std::int32_t> _handledIds;                // tracks that had their one attempt this run
    std::vector<platform::FolderItem> _createdFolders; // in the order made, parents first
    std::unordered_set<std::string> _checkedFolders;   // real folders seen (or made) this run
    // Per folder and name, the number GetNewFileNameForFile gave out last in this run.
    mutable std::unordered_map<std::string, std::uint64_t> _nextFreeNumber;
    std::string _masterPlaylistLabel;
    bool _portableNames = false; // the destination refuses FAT's reserved characters
};
