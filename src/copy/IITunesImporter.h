#pragma once
// How the copy engine hands copied files on to iTunes. Called on the copy worker only, one call
// at a time; the engine borrows the importer for one run.

#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <cstdint>
#include <string>

class Track;

class IITunesImporter {
public:
    // Whether the file handed to ImportFile is the run's own copy in the destination, which the
    // importer may remove once iTunes holds the track in a file of its own, or a file that must
    // stay (one iTunes already holds, re-added to a later playlist).
    enum class LocalCopy { WrittenByThisRun, KeepAlways };

    virtual ~IITunesImporter() = default;

    virtual bool CanImport() = 0;
    // Later imports go into a new iTunes playlist of that name; the empty name means the
    // library only. Never fails: a playlist that cannot be made sends later files to the library.
    virtual void SetActivePlaylist(const std::string &name) = 0;
    // Adds the file for the device track and answers the file where the track now lives. A
    // failed import is an error, and the local copy is left where it is.
    virtual platform::Result<platform::FolderItem> ImportFile(const platform::FolderItem &file, const Track &track,
                                                              LocalCopy localCopy) = 0;
    // Ends the run's import: what iTunes was given is made lasting (iTunes may hold a change in
    // memory for a while before it writes its library). Answers how many of the run's imports
    // (files WrittenByThisRun that ImportFile took) iTunes could not keep after all.
    virtual std::int32_t FinishImport() = 0;
};
