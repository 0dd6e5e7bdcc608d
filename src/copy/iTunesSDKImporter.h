#pragma once
// Imports copied files into the host's iTunes library through the iTunes handler library (on
// Linux the iTunes stand-in answers the handlers): adds each file to the library or to the
// active playlist, gives it the device track's rating and play count, and removes the local
// copy when iTunes keeps the track in a file of its own. iTunes writes its library once at the
// end of the run and every kSaveInterval during a long one; an import counts as kept only once
// such a write succeeded. Used on the copy worker only.

#include "copy/IITunesImporter.h"
#include "platform/Clock.h"

#include <chrono>

class iTunesSDKImporter : public IITunesImporter {
public:
    // Writing a library of 100 000 tracks (some 80 MB) takes about a second: once a minute keeps
    // what a crash can lose to a minute's imports at a cost of a few per cent of the run.
    static constexpr std::chrono::seconds kSaveInterval{60};

    // Compiles the handler library now, so the first import does not wait for it.
    iTunesSDKImporter();

    bool CanImport() override;
    void SetActivePlaylist(const std::string &name) override;
    platform::Result<platform::FolderItem> ImportFile(const platform::FolderItem &file, const Track &track,
                                                      LocalCopy localCopy) override;
    std::int32_t FinishImport() override;

    const std::string &ActivePlaylistPersistentID() const { return _playlistPersistentID; }

private:
    // Has iTunes write its library; the imports it took before count as kept when it could.
    bool SaveLibrary();

    std::string _playlistPersistentID;
    std::int32_t _unsavedImports = 0; // taken by iTunes since its library was last written
    platform::TimePoint _lastSave;
};
