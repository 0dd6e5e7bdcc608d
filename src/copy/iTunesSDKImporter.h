#pragma once
// Imports copied files into the host's iTunes library through the iTunes handler library (on
// Linux the iTunes stand-in answers the handlers): adds each file to the library or to the
// active playlist, gives it the device track's rating and play count, and removes the local
// copy when iTunes keeps the track in a file of its own. Used on the copy worker only.

#include "copy/IITunesImporter.h"

class iTunesSDKImporter : public IITunesImporter {
public:
    // Compiles the handler library now, so the first import does not wait for it.
    iTunesSDKImporter();

    bool CanImport() override;
    void SetActivePlaylist(const std::string &name) override;
    platform::Result<platform::FolderItem> ImportFile(const platform::FolderItem &file, const Track &track,
                                                      LocalCopy localCopy) override;
    std::int32_t FinishImport() override;

    const std::string &ActivePlaylistPersistentID() const { return _playlistPersistentID; }

private:
    std::string _playlistPersistentID;
};
