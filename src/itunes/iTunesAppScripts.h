#pragma once
// How "Import To iTunes" changes the host's iTunes: one handler library, compiled once per
// import run by the installed ScriptHost, and one operation per handler the import uses.
// Tracks and playlists are addressed by persistent ID. Safe from any thread: the compiled
// library is shared under a lock, and the host serialises the handlers it runs.

#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <cstdint>
#include <string>

namespace itunes::iTunesAppScripts {

// The handler library: sixty lines joined by a carriage return.
const std::string &HandlerLibrary();

// Compiles the library unless it is compiled already. A failed compile is an error and leaves
// nothing compiled, so IsPrecompiled stays false and the next call tries again.
platform::Result<void> Precompile();
bool IsPrecompiled();
// Releases the compiled library; the next operation compiles afresh.
void Close();
// Has the host write what the handlers changed (ScriptHost::SaveLibrary).
platform::Result<void> SaveLibrary();
// Has the host forget what no write kept (ScriptHost::DiscardUnsavedChanges).
void DiscardUnsavedChanges();

// "importtrack" with the file's absolute path: the new track's persistent ID.
platform::Result<std::string> AddFileToLibrary(const platform::FolderItem &file);
// "addtracktoplaylist".
platform::Result<void> AddTrackToPlaylistMac(const std::string &trackPersistentID,
                                             const std::string &playlistPersistentID);
// Imports the file and adds the new track to the playlist; a failed import adds nothing.
platform::Result<std::string> AddFileToPlaylist(const platform::FolderItem &file,
                                                const std::string &playlistPersistentID);
// "createplaylist": the new playlist's persistent ID.
platform::Result<std::string> CreatePlaylist(const std::string &name);
platform::Result<void> SetRating(const std::string &persistentID, std::int32_t rating);
platform::Result<void> SetPlayedCount(const std::string &persistentID, std::int32_t count);
// "returnfilepath": the file iTunes keeps for the track. A location that names no existing
// file is NotFound, never some other item.
platform::Result<platform::FolderItem> ReturnFilePath(const std::string &persistentID);

// The handler's value with every double quote removed (persistent IDs).
std::string withoutQuotes(std::string text);
// The value with one pair of enclosing double quotes removed (paths keep the quotes they hold).
std::string withoutEnclosingQuotes(std::string text);

} // namespace itunes::iTunesAppScripts
