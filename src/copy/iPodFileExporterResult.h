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

    bool FilesImportedToiTunes = false;

    // The track's file was written; a second report for the same track replaces its file and
    // still counts.
    void OnTrackCopied(const Track &track, const platform::FolderItem &file);
    void OnTrackNotCopied() { ++_nbrFilesFailed; }

    // The live map, not a copy.
    TrackFiles &TracksCopied() { return _tracksCopied; }
    const TrackFiles &TracksCopied() const { return _tracksCopied; }
    std::int32_t CopiedTrackCount() const { return _nbrFilesCopied; }
    std::int32_t FailedCopyTrackCount() const { return _nbrFilesFailed; }

    // "Copied 1 file", "Imported 7 files with 3 errors", "No files were copied", and, when
    // nothing was copied but tracks failed, "No files were copied with 2 errors".
    std::string ToString() const;

private:
    std::int32_t _nbrFilesFailed = 0;
    TrackFiles _tracksCopied;
    std::int32_t _nbrFilesCopied = 0;
};
