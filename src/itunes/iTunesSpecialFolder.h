#pragma once
// Where the host's iTunes keeps its files: the preferences file, the library file and the
// application. Keeps no state: every call works the answer out afresh. The folders are a
// parameter (the user's own by default) so fixture home folders can stand in. Any thread.

#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <cstdint>
#include <string>

namespace itunes {

struct iTunesFolders {
    platform::FolderItem preferences;  // ~/Library/Preferences, as on a Mac
    platform::FolderItem music;        // the user's Music folder
    platform::FolderItem applications; // ~/Applications

    static iTunesFolders system();
    // The same layout below another home folder (fixtures, the demo).
    static iTunesFolders underHome(const platform::FolderItem &home);
};

namespace iTunesSpecialFolder {

// Every reading of iTunes' preferences file stops here: the file takes a few hundred kilobytes
// at most, so one of megabytes is not iTunes' own and is refused rather than read.
constexpr std::uint64_t PrefsCeilingBytes = 4 * 1024 * 1024;

// "com.apple.iTunes.plist" in the Preferences folder; existence is not tested.
platform::FolderItem Prefs(const iTunesFolders &folders = iTunesFolders::system());

// The library file: the folder named by the preferences' alias, else the Music folder's
// "iTunes", each tried with "iTunes Library.xml" and then "iTunes Music Library.xml"; only a
// regular file counts, and a link to one gives the file it leads to. The preferences file is
// only read, never rewritten. NotFound means there is no library, an
// ordinary state. Nothing here throws.
platform::Result<platform::FolderItem> MusicLibraryMac(const iTunesFolders &folders = iTunesFolders::system());
platform::Result<platform::FolderItem> MusicLibrary(const iTunesFolders &folders = iTunesFolders::system());

// Where a new library goes when there is none: Music/iTunes/"iTunes Library.xml".
platform::FolderItem DefaultLibrary(const iTunesFolders &folders = iTunesFolders::system());

// "iTunes.app" in the Applications folder; existence is not tested.
platform::FolderItem iTunesApplication(const iTunesFolders &folders = iTunesFolders::system());

// A file reference from a "file://" URL ("file://localhost/…" is read as "file:///…"), its
// percent-encoding undone. A text that is no local file URL gives a null item.
platform::FolderItem GetFolderItemFromFileURL(const std::string &url);

// The inverse, in the form iTunes writes: "file://localhost" and the percent-encoded path.
std::string FileURLFromPath(const std::filesystem::path &path);

} // namespace iTunesSpecialFolder
} // namespace itunes
