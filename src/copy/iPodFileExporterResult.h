#pragma once
// The counted result of one copy run and its one-line summary ("Copied 7 files with 1 error").
// Written only by the copy worker during the run; handed to the GUI complete when the run ends
// and only read after that. The map keys are the device database's own Track objects.

#include "platform/FolderItem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class Track;

class iPodFileExporterResult {
public:
    using TrackFiles = std::map<const Track *, platform::FolderItem>;

    // How a run ended, for the page the user reads; the summary line does not tell it.
    enum class Ending { Finished, Stopped, Disconnected };

    // True for a run that imported into iTunes: the summary then counts the files iTunes holds,
    // not the files copied on the way.
    bool FilesImportedToiTunes = false;
    Ending RunEnding = Ending::Finished;
    std::string DisconnectedDevice;        // the device's name, when it went during the run
    std::int32_t NotReachedTrackCount = 0; // chosen tracks a stopped run never came to
    // Why a run stopped by itself, in words for the user (the destination is full, the device
    // stopped answering); empty otherwise. Said in place of "The copy was stopped."
    std::string EndReason;

    // The track's file was written; a second report for the same track replaces its file and
    // still counts.
    void OnTrackCopied(const Track &track, const platform::FolderItem &file);
    void OnTrackNotCopied() { ++_nbrFilesFailed; }
    // iTunes took a file this run copied.
    void OnTrackImported() { ++_nbrFilesImported; }
    // iTunes could not keep `count` of the files it took (its library could not be written):
    // they were not imported after all, and each one is an error.
    void OnImportsLost(std::int32_t count);
    // The track was not copied because a file of its name was there and the rule said skip.
    void OnTrackSkipped() { ++_nbrFilesSkipped; }

    // The live map, not a copy.
    TrackFiles &TracksCopied() { return _tracksCopied; }
    const TrackFiles &TracksCopied() const { return _tracksCopied; }
    std::int32_t CopiedTrackCount() const { return _nbrFilesCopied; }
    std::int32_t FailedCopyTrackCount() const { return _nbrFilesFailed; }
    std::int32_t ImportedTrackCount() const { return _nbrFilesImported; }
    // Files this run copied that lie on disk without iTunes holding them: every copy of a copy to
    // the hard drive, and the copies of an import that did not get into iTunes.
    std::int32_t CopiesNotImported() const;
    std::int32_t SkippedTrackCount() const { return _nbrFilesSkipped; }

    // "Copied 1 file", "Imported 7 files with 3 errors", "No files were copied", and, when
    // nothing was copied (or imported) but tracks failed, "No files were imported with 2 errors".
    std::string ToString() const;
    // What the result page says besides the summary line: that the run was stopped (by the
    // user, or because the device was disconnected, naming it) and how many chosen files it
    // never came to, and how many were skipped at a name clash. Empty for a run that ended by
    // itself without a skip.
    std::string EndingText() const;

private:
    std::int32_t _nbrFilesFailed = 0;
    TrackFiles _tracksCopied;
    std::int32_t _nbrFilesCopied = 0;
    std::int32_t _nbrFilesImported = 0;
    std::int32_t _nbrFilesSkipped = 0;
};
