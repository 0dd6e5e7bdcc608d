#include "copy/iPodFileExporter.h"

#include "copy/DeviceCopier.h"
#include "copy/Logging.h"
#include "copy/iPodFileExporterHelper.h"
#include "device/iPod.h"
#include "devicedb/Playlist.h"
#include "devicedb/Track.h"
#include "devicefs/DeviceFileSystem.h"
#include "platform/ProgramLog.h"
#include "platform/UnfinishedFiles.h"
#include "platform/UsageLog.h"

#include <unistd.h>

#include <exception>

using platform::Error;
using platform::FolderItem;

namespace {

constexpr const char *kTracksCopyError = "iPodFileExporter.PerformTracksCopyError";
constexpr const char *kPlaylistCopyError = "iPodFileExporter.PerformPlaylistCopyError";
constexpr const char *kCopyTrackError = "iPodFileExporter.CopyTrackError";
// How often a name that someone else took between our look and our placing is settled again
// before the track counts as failed.
constexpr int kPlacingAttempts = 4;

} // namespace

iPodFileExporter::iPodFileExporter(std::shared_ptr<::iPod> device, std::string masterPlaylistLabel)
    : iPod(std::move(device)), _masterPlaylistLabel(std::move(masterPlaylistLabel))
{
}

void iPodFileExporter::SetTracksToCopy(TrackArray tracks)
{
    _copyTracks = std::move(tracks);
    _chosenTracks.clear();
    for (const auto &track : _copyTracks)
        if (track)
            _chosenTracks.insert(track.get());
}

std::int32_t iPodFileExporter::TrackCount() const
{
    if (!_copyTracks.empty())
        return static_cast<std::int32_t>(_copyTracks.size());
    std::int32_t count = 0;
    for (const auto &playlist : _copyPlaylists)
        if (playlist)
            count += playlist->TrackCount();
    return count;
}

std::uint64_t iPodFileExporter::BytesToCopy() const
{
    std::uint64_t bytes = 0;
    for (const auto &track : _copyTracks)
        if (track)
            bytes += track->FileSize().ByteCount();
    return bytes;
}

std::shared_ptr<iPodFileExporterResult> iPodFileExporter::PerformCopy(const FolderItem &destination,
                                                                      const std::string &pattern,
                                                                      IITunesImporter *importer,
                                                                      FilenameCollisionBehavior behaviour)
{
    _result = std::make_shared<iPodFileExporterResult>();
    _skippedTracks.clear();
    if (!iPod->FileSystem().IsConnected())
        DeviceDisconnected(iPod->LastKnownName());
    _abortFlag.store(_disconnected.load());
    _collisionBehaviour = behaviour;
    _copyFolder = destination;
    _copyFormat = pattern;
    _copiedTracks.clear();
    _handledIds.clear();
    _createdFolders.clear();
    _checkedFolders.clear();
    _nextFreeNumber.clear();
    _portableNames = !HoldsAnyName(destination);
    // The device's music folders stay open while the run lasts, and only then: an open folder
    // keeps the device from being ejected.
    _deviceFolders = std::make_shared<platform::OpenFolders>();
    _unfinished = UnfinishedFilesFolder.isNull() ? nullptr : platform::UnfinishedFiles::begin(UnfinishedFilesFolder);
    _deviceName = iPod->LastKnownName();

    try {
        if (!_copyPlaylists.empty())
            PerformPlaylistCopy(importer);
        else if (!_copyTracks.empty())
            PerformTracksCopy(importer);
    } catch (const std::exception &error) {
        qCWarning(lcCopy) << "copy run ended early:" << error.what();
    }
    _deviceFolders.reset();
    _unfinished.reset(); // a copy given up on keeps the record until it ends
    RecordEnding();

    if (importer) {
        // The summary of an import counts what iTunes holds, whether or not its handlers could
        // be reached at all.
        _result->FilesImportedToiTunes = true;
        try {
            _result->OnImportsLost(importer->FinishImport());
        } catch (const std::exception &error) {
            qCWarning(lcCopy) << "cannot finish the import:" << error.what();
            _result->OnImportsLost(_result->ImportedTrackCount());
        }
    }
    DeleteEmptyFolders();

    // From here on the result belongs to whoever receives it.
    const std::shared_ptr<iPodFileExporterResult> result = _result;
    if (Completed) {
        try {
            Completed(result->ToString());
        } catch (const std::exception &error) {
            qCWarning(lcCopy) << "the completion report failed:" << error.what();
        }
    }
    return result;
}

void iPodFileExporter::DeviceDisconnected(const std::string &deviceName)
{
    {
        std::lock_guard lock(_disconnectedMutex);
        if (_disconnectedName.empty())
            _disconnectedName = deviceName;
    }
    _disconnected.store(true);
    _abortFlag.store(true);
    StopCurrentCopy();
}

void iPodFileExporter::StopCopying()
{
    _abortFlag.store(true);
    StopCurrentCopy();
}

void iPodFileExporter::StopCurrentCopy()
{
    std::lock_guard lock(_stopMutex);
    if (_copyStop)
        _copyStop->store(true);
}

void iPodFileExporter::EndRun(const std::string &reason)
{
    qCWarning(lcCopy) << "the run ends early:" << reason.c_str();
    if (_result->EndReason.empty())
        _result->EndReason = reason;
    _abortFlag.store(true);
}

void iPodFileExporter::RecordEnding()
{
    if (_disconnected.load()) {
        std::lock_guard lock(_disconnectedMutex);
        _result->RunEnding = iPodFileExporterResult::Ending::Disconnected;
        _result->DisconnectedDevice = _disconnectedName;
    } else if (_abortFlag.load()) {
        _result->RunEnding = iPodFileExporterResult::Ending::Stopped;
    } else {
        return;
    }
    std::set<std::int32_t> notReached;
    for (const auto &track : _copyTracks)
        if (track && !_handledIds.contains(track->Id()))
            notReached.insert(track->Id());
    _result->NotReachedTrackCount = static_cast<std::int32_t>(notReached.size());
    if (_result->RunEnding == iPodFileExporterResult::Ending::Disconnected)
        platform::logToProgramLog("Copy: \u201C" + _result->DisconnectedDevice + "\u201D was disconnected; " +
                                  std::to_string(notReached.size()) + " chosen tracks were not copied.");
}

void iPodFileExporter::PerformTracksCopy(IITunesImporter *importer)
{
    for (const auto &track : _copyTracks) {
        if (track && !_handledIds.contains(track->Id()))
            HandleTrack(track, importer, kTracksCopyError);
        if (_abortFlag.load())
            break;
    }
}

void iPodFileExporter::PerformPlaylistCopy(IITunesImporter *importer)
{
    for (const auto &playlist : _copyPlaylists) {
        if (!playlist)
            continue;
        if (importer)
            importer->SetActivePlaylist(playlist->IsMaster() ? _masterPlaylistLabel : playlist->Name());
        for (const auto &track : playlist->Tracks()) {
            if (!track || !ShouldCopyTrack(*track))
                continue;
            if (TrackHasBeenCopied(*track)) {
                if (importer)
                    ReAddTrack(*track, importer);
                continue;
            }
            if (_handledIds.contains(track->Id()))
                continue; // its one attempt failed or was skipped
            HandleTrack(track, importer, kPlaylistCopyError);
            if (_abortFlag.load())
                break;
        }
        if (_abortFlag.load())
            return;
    }
    // Chosen tracks that none of the playlists holds still belong to the copy: into the
    // library, after the playlists.
    bool libraryChosen = false;
    for (const auto &track : _copyTracks) {
        if (_abortFlag.load())
            return;
        if (!track || _handledIds.contains(track->Id()))
            continue;
        if (importer && !libraryChosen) {
            importer->SetActivePlaylist({});
            libraryChosen = true;
        }
        HandleTrack(track, importer, kPlaylistCopyError);
    }
}

void iPodFileExporter::HandleTrack(const std::shared_ptr<Track> &track, IITunesImporter *importer,
                                   const char *errorEvent)
{
    _handledIds.insert(track->Id());
    try {
        RaiseProgressEvent(*track);
        const CopyOutcome outcome = CopyTrack(track);
        if (outcome.kind == CopyOutcome::Kind::Stopped) {
            _handledIds.erase(track->Id()); // abandoned: one of the tracks the run never copied
            return;
        }
        if (outcome.kind == CopyOutcome::Kind::NoFreeName) {
            LogTrackError(errorEvent, *track, {}, outcome.file.absolutePath(), "no free numbered name beside it");
            _result->OnTrackNotCopied();
            return;
        }
        // Only a file this run wrote for this track goes to iTunes: a skipped track's target is
        // someone else's file, a failed one is not there.
        if (outcome.kind != CopyOutcome::Kind::Copied)
            return;
        FolderItem location = outcome.file;
        if (importer) {
            auto imported = importer->ImportFile(outcome.file, *track, IITunesImporter::LocalCopy::WrittenByThisRun);
            if (!imported) {
                LogTrackError(errorEvent, *track, {}, outcome.file.absolutePath(),
                              "cannot import: " + imported.error().describe());
                _result->OnTrackNotCopied();
                return;
            }
            location = imported.value();
            _result->OnTrackImported();
        }
        _copiedTracks[track.get()] = location;
    } catch (const std::exception &error) {
        LogTrackError(errorEvent, *track, {}, {}, error.what());
        _result->OnTrackNotCopied();
    }
}

void iPodFileExporter::ReAddTrack(const Track &track, IITunesImporter *importer)
{
    std::string reason;
    try {
        auto added = importer->ImportFile(ReturnTrackLocation(track), track, IITunesImporter::LocalCopy::KeepAlways);
        if (added)
            return;
        reason = added.error().describe();
    } catch (const std::exception &error) {
        reason = error.what();
    }
    LogTrackError(kPlaylistCopyError, track, {}, ReturnTrackLocation(track).absolutePath(),
                  "cannot add it to the playlist: " + reason);
    _result->OnTrackNotCopied();
}

iPodFileExporter::CopyOutcome iPodFileExporter::CopyTrack(const std::shared_ptr<Track> &track)
{
    using Kind = CopyOutcome::Kind;
    auto combined = _Combine(_copyFolder, GetOutputFileName(*track));
    if (!combined) {
        LogTrackError(kCopyTrackError, *track, {}, combined.error().where, combined.error().describe());
        _result->OnTrackNotCopied();
        return {Kind::Failed, {}};
    }
    FolderItem target = combined.value();
    if (iPodFileExporterHelper::Contains(_skippedTracks, *track))
        return {Kind::Skipped, target};

    for (int attempt = 1;; ++attempt) {
        if (target.exists()) {
            FilenameCollisionBehavior rule = _collisionBehaviour;
            if (rule == FilenameCollisionBehavior::Prompt) {
                if (!FileCopyPrompt) {
                    rule = FilenameCollisionBehavior::Skip;
                } else {
                    auto answer = FileCopyPrompt->Ask(target);
                    if (!answer) {
                        _abortFlag.store(true); // stopped while the question was open
                        return {Kind::Stopped, {}};
                    }
                    rule = answer.value().SelectedBehaviour;
                    if (answer.value().ApplyToAllDuplicates)
                        _collisionBehaviour = rule;
                }
            }
            if (rule == FilenameCollisionBehavior::Rename) {
                target = GetNewFileNameForFile(target);
                if (target.isNull())
                    return {Kind::NoFreeName, combined.value()};
            } else {
                _skippedTracks.push_back(track);
                _result->OnTrackSkipped();
                return {Kind::Skipped, target};
            }
        }

        const std::string devicePath = iPod->FileSystem().iPodPathToFileSystemPath(track->FilePath());
        auto copied = CopyBytes(devicePath, target, *track);
        if (copied) {
            _result->OnTrackCopied(*track, target);
            return {Kind::Copied, target};
        }
        // The device going mid-file fails the file in hand; the user's Stop only abandons it.
        if (copied.error().code == Error::Code::Stopped && !_disconnected.load())
            return {Kind::Stopped, {}};
        // Someone made a file of that name since we looked: a clash like any other.
        if (copied.error().code == Error::Code::Exists && attempt < kPlacingAttempts)
            continue;
        // A read that fails because the device is no longer there ends the run: every later
        // track would fail the same way. (A device that stopped answering is not asked again.)
        const Error::Code code = copied.error().code;
        if (code != Error::Code::Timeout && !_disconnected.load() && !iPod->FileSystem().IsConnected())
            DeviceDisconnected(iPod->LastKnownName());
        LogTrackError(kCopyTrackError, *track, devicePath, target.absolutePath(),
                      code == Error::Code::Stopped ? "the device was disconnected" : copied.error().describe());
        _result->OnTrackNotCopied();
        // Every later track would meet the same full disk or the same silent device.
        if (code == Error::Code::Full)
            EndRun("The copy stopped because there is no space left on the disk of \u201C" +
                   _copyFolder.absolutePath() + "\u201D.");
        else if (code == Error::Code::Timeout)
            EndRun("The copy stopped because " +
                   (_deviceName.empty() ? std::string("the device") : "\u201C" + _deviceName + "\u201D") +
                   " stopped answering.");
        return {Kind::Failed, {}};
    }
}

platform::Result<void> iPodFileExporter::CopyBytes(const std::string &devicePath, const FolderItem &target,
                                                   const Track &track)
{
    // Written under a temporary name beside the target and placed only while the name is
    // free, never longer than the database says the track is. The device is read on a thread
    // of its own, so neither a stop request nor a device that stopped answering waits for it.
    DeviceFileSystem::CopyControl control;
    control.replace = DeviceFileSystem::CopyControl::Replace::NeverReplace;
    control.longest = LongestFileFor(track.FileSize().ByteCount());
    // The copy's own stop flag, which a stop request sets as well: the copy is held to it even
    // when the run is gone.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(_stopMutex);
        _copyStop = stop;
    }
    if (_abortFlag.load())
        stop->store(true);
    auto copied = DeviceCopier::copy(iPod, devicePath, target, std::move(control), _deviceFolders, _unfinished, stop,
                                     DeviceAnswerLimit);
    std::lock_guard lock(_stopMutex);
    _copyStop.reset();
    return copied;
}

bool iPodFileExporter::ShouldCopyTrack(const Track &track) const
{
    return _chosenTracks.contains(&track);
}

bool iPodFileExporter::TrackHasBeenCopied(const Track &track) const
{
    return _copiedTracks.contains(&track);
}

FolderItem iPodFileExporter::ReturnTrackLocation(const Track &track) const
{
    const auto found = _copiedTracks.find(&track);
    return found == _copiedTracks.end() ? FolderItem() : found->second;
}

void iPodFileExporter::RaiseProgressEvent(const Track &track)
{
    if (ProgressEvent)
        ProgressEvent(track);
}

void iPodFileExporter::DeleteEmptyFolders()
{
    // Only what this run made, children before their parents; rmdir removes nothing but an
    // empty folder and never a link, so a file or folder the user put there meanwhile stays.
    for (auto folder = _createdFolders.rbegin(); folder != _createdFolders.rend(); ++folder)
        ::rmdir(folder->path().c_str());
    if (DestinationCreatedForRun)
        ::rmdir(_copyFolder.path().c_str());
}

void iPodFileExporter::LogTrackError(const char *eventName, const Track &track, const std::string &devicePath,
                                     const std::string &target, const std::string &reason) const
{
    // The reason goes to the program log, where support finds it in an exported log: which
    // track, where on the device, where it was going and what went wrong.
    std::string entry = "Copy: track " + std::to_string(track.Id()) + " \u201C" + track.Title() +
                        "\u201D was not copied. Device path: " + track.FilePath();
    if (!devicePath.empty())
        entry += " (" + devicePath + ")";
    if (!target.empty())
        entry += ". Target: " + target;
    entry += ". Error: " + reason;
    qCWarning(lcCopy) << entry.c_str();
    platform::logToProgramLog(entry);

    std::string detail = track.Title() + "\n" + std::to_string(track.Id()) + "\n";
    if (eventName == std::string(kCopyTrackError))
        detail += devicePath + "\n" + target;
    else
        detail += track.FilePath();
    platform::usageLog().LogMessage(eventName, detail);
}
