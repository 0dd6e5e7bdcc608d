#include "copy/iTunesSDKImporter.h"

#include "copy/Logging.h"
#include "devicedb/Track.h"
#include "itunes/iTunesAppScripts.h"

#include <filesystem>
#include <system_error>

namespace scripts = itunes::iTunesAppScripts;
using platform::FolderItem;
using platform::Result;

namespace {

// iTunes keeps the track in a file of its own when it names an existing regular file that is
// not our copy under another name (a link to it, a hard link, a path in other letter case).
bool isOtherRegularFile(const FolderItem &location, const FolderItem &local)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(location.path(), error))
        return false;
    const bool same = std::filesystem::equivalent(location.path(), local.path(), error);
    return !error && !same;
}

} // namespace

iTunesSDKImporter::iTunesSDKImporter() : _lastSave(platform::now())
{
    if (auto compiled = scripts::Precompile(); !compiled)
        qCWarning(lcCopy) << "cannot compile the iTunes handlers:" << compiled.error().describe().c_str();
}

bool iTunesSDKImporter::CanImport()
{
    return scripts::IsPrecompiled();
}

void iTunesSDKImporter::SetActivePlaylist(const std::string &name)
{
    // A playlist that cannot be made leaves its tracks in the library only, never in the
    // previous playlist.
    _playlistPersistentID.clear();
    if (name.empty())
        return;
    auto created = scripts::CreatePlaylist(name);
    if (!created) {
        qCWarning(lcCopy) << "cannot create the iTunes playlist:" << created.error().describe().c_str();
        return;
    }
    _playlistPersistentID = created.value();
}

Result<FolderItem> iTunesSDKImporter::ImportFile(const FolderItem &file, const Track &track, LocalCopy localCopy)
{
    if (!scripts::IsPrecompiled())
        return platform::makeError(platform::Error::Code::Unavailable, "the iTunes handlers are not available");
    // An empty persistent ID is a failed add: no rating, no play count, no location, and the
    // local copy stays.
    auto added = _playlistPersistentID.empty() ? scripts::AddFileToLibrary(file)
                                               : scripts::AddFileToPlaylist(file, _playlistPersistentID);
    if (!added)
        return added.error();
    const std::string &id = added.value();
    if (auto rated = scripts::SetRating(id, track.Rating().iTunesRating()); !rated)
        return rated.error();
    if (auto counted = scripts::SetPlayedCount(id, track.PlayCount()); !counted)
        return counted.error();

    if (localCopy == LocalCopy::WrittenByThisRun)
        ++_unsavedImports;
    if (platform::now() - _lastSave >= kSaveInterval)
        SaveLibrary(); // a failed write leaves the imports for the next one

    auto location = scripts::ReturnFilePath(id);
    if (!location || !isOtherRegularFile(location.value(), file))
        return file;
    if (localCopy == LocalCopy::WrittenByThisRun) {
        if (auto removed = file.remove(); !removed)
            qCWarning(lcCopy) << "cannot remove the local copy:" << removed.error().describe().c_str();
    }
    return location.value();
}

bool iTunesSDKImporter::SaveLibrary()
{
    _lastSave = platform::now();
    if (auto saved = scripts::SaveLibrary(); !saved) {
        qCWarning(lcCopy) << "iTunes cannot write its library:" << saved.error().describe().c_str();
        return false;
    }
    _unsavedImports = 0;
    return true;
}

std::int32_t iTunesSDKImporter::FinishImport()
{
    // What the last write could not keep is reported as not imported, and so iTunes must not
    // write it later either.
    std::int32_t lost = 0;
    if (!SaveLibrary()) {
        lost = _unsavedImports;
        scripts::DiscardUnsavedChanges();
    }
    _unsavedImports = 0;
    scripts::Close();
    return lost;
}
