/*
 * Turns library edits into calls of named AppleScript handlers, whose source text is held here and
 * compiled through the script host on first use. An edit passes its handler name and string
 * parameters to run, which fetches the shared compiled script, executes the handler and hands back
 * its text or error. Thin wrappers then drop that text or reduce it to a persistent ID. The
 * compiled script is the state shared between calls; Close drops it, and a later edit compiles it
 * again. Saving and discarding go straight to the host and need no compiled script.
 */
#include "itunes/iTunesAppScripts.h"

#include "itunes/Logging.h"
#include "itunes/ScriptHost.h"
#include "platform/Text.h"

#include <mutex>
#include <vector>

namespace itunes::iTunesAppScripts {

using platform::Error;
using platform::FolderItem;
using platform::Result;

namespace {

// Handlers are found by name at run time, so a name after "on" must match the string given to run,
// and parameters are matched by position. Renaming a handler or swapping its parameters on one
// side still builds in C++ and goes wrong when the handler is called.
const char *const kLibraryLines[] = {
    "on deletetrack(persistentID)",
    "tell application \"iTunes\"",
    "   delete (some track of library playlist 1 whose persistent ID is persistentID)",
    "end tell",
    "end deletetrack",
    "on rating(persistentID)",
    "tell application \"iTunes\"",
    "   return rating of (some track of library playlist 1 whose persistent ID is persistentID)",
    "end tell",
    "end rating",
    "on setrating(persistentID, newRating)",
    "tell application \"iTunes\"",
    "   set rating of (some track of library playlist 1 whose persistent ID is persistentID) to newRating",
    "end tell",
    "end setrating",
    "on setplayedcount(persistentID, newPlayedCount)",
    "tell application \"iTunes\"",
    "   set played count of (some track of library playlist 1 whose persistent ID is persistentID) to newPlayedCount",
    "end tell",
    "end setplayedcount",
    "on reveal(persistentID)",
    "tell application \"iTunes\"",
    "   reveal (some track of playlist 2 of source 1 whose persistent ID is persistentID)",
    "end tell",
    "end reveal",
    "on addtracktoplaylist(trackPersistentID, playlistPersistentID)",
    "tell application \"iTunes\"",
    "   set myPlaylist to (some user playlist whose persistent ID is playlistPersistentID)",
    "   set myTrack to (some track of library playlist 1 whose persistent ID is trackPersistentID)",
    "  duplicate myTrack to myPlaylist",
    "end tell",
    "end addtracktoplaylist",
    "on deleteplaylist(persistentID)",
    "tell application \"iTunes\"",
    "   delete (some user playlist whose persistent ID is persistentID)",
    "end tell",
    "end deleteplaylist",
    "on createplaylist(playlistName)",
    "tell application \"iTunes\"",
    "   set nPlaylist to make new playlist with properties { name:playlistName}",
    "   return persistent ID of nPlaylist",
    "end tell",
    "end createplaylist",
    "on deletealltracksfromplaylist(persistentID)",
    "tell application \"iTunes\"",
    "   set myPlaylist to (some user playlist whose persistent ID is persistentID)",
    "   delete every track of myPlaylist",
    "end tell",
    "end deletealltracksfromplaylist",
    "on importtrack(filePath)",
    "tell application \"iTunes\"",
    "  set newTrack to (add filePath)",
    "  return persistent ID of newTrack",
    "end tell",
    "end importtrack",
    "on returnfilepath(persistentID)",
    "tell application \"iTunes\"",
    "  return location of (some track of library playlist 1 whose persistent ID is persistentID) as string",
    "end tell",
    "end returnfilepath",
};

// Guards mScripts. It is not recursive, so a function holding it must not call Precompile, which
// locks it too.
std::mutex g_mutex;
// Null until a compile succeeds and again after Close.
std::shared_ptr<CompiledScript> mScripts;

// Returns a shared copy of the pointer, so a handler can run without g_mutex held and a Close
// meanwhile cannot destroy the script under it.
Result<std::shared_ptr<CompiledScript>> compiled()
{
    // Runs before the lock is taken because Precompile takes the same mutex; the gap between the
    // two is why mScripts is tested again below.
    if (auto ok = Precompile(); !ok)
        return ok.error();
    std::lock_guard lock(g_mutex);
    if (!mScripts) // closed by another thread in between
        return platform::makeError(Error::Code::Unavailable, "the iTunes handler library was closed");
    return mScripts;
}

Result<std::string> run(const std::string &handler, const std::vector<std::string> &parameters)
{
    auto script = compiled();
    if (!script)
        return script.error();
    // A failure here is logged with the handler's name, while a failed compile has already
    // returned above without a log line.
    auto result = script.value()->ExecuteEvent(handler, parameters);
    if (!result)
        qCWarning(lcITunes) << "iTunes handler" << handler.c_str() << "failed:" << result.error().describe().c_str();
    return result;
}

Result<void> runWithoutResult(const std::string &handler, const std::vector<std::string> &parameters)
{
    auto result = run(handler, parameters);
    if (!result)
        return result.error();
    return {};
}

// For handlers that answer with a persistent ID. An answer that is empty once its quotes are gone
// counts as a failure, so callers never receive an empty ID as success.
Result<std::string> runForId(const std::string &handler, const std::vector<std::string> &parameters)
{
    auto result = run(handler, parameters);
    if (!result)
        return result.error();
    std::string id = withoutQuotes(std::move(result.value()));
    if (id.empty())
        return platform::makeError(Error::Code::Failed, "iTunes gave no persistent ID", handler);
    return id;
}

} // namespace

const std::string &HandlerLibrary()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::string text = [] {
        std::vector<std::string> lines(std::begin(kLibraryLines), std::end(kLibraryLines));
        return text::join(lines, "\r");
    }();
    return text;
}

Result<void> Precompile()
{
    // Held through the compile as well, so two threads arriving together compile once: the second
    // waits, then finds mScripts set.
    std::lock_guard lock(g_mutex);
    if (mScripts)
        return {};
    const auto host = scriptHost();
    if (!host)
        return platform::makeError(Error::Code::Unavailable, "no script host for iTunes");
    auto script = host->Compile(HandlerLibrary());
    if (!script)
        return script.error();
    mScripts = std::move(script.value());
    return {};
}

// Not a plain query: it tries to compile first, so false means that the attempt failed or that
// Close came in between. The error itself is dropped; call Precompile to get it.
bool IsPrecompiled()
{
    (void)Precompile();
    std::lock_guard lock(g_mutex);
    return mScripts != nullptr;
}

void Close()
{
    std::lock_guard lock(g_mutex);
    mScripts.reset();
}

Result<void> SaveLibrary()
{
    const auto host = scriptHost();
    if (!host)
        return platform::makeError(Error::Code::Unavailable, "no script host for iTunes");
    return host->SaveLibrary();
}

// Does nothing when there is no script host.
void DiscardUnsavedChanges()
{
    if (const auto host = scriptHost())
        host->DiscardUnsavedChanges();
}

Result<std::string> AddFileToLibrary(const FolderItem &file)
{
    if (file.isNull())
        return platform::makeError(Error::Code::NotFound, "no file to import");
    return runForId("importtrack", {file.absolutePath()});
}

Result<void> AddTrackToPlaylistMac(const std::string &trackPersistentID, const std::string &playlistPersistentID)
{
    return runWithoutResult("addtracktoplaylist", {trackPersistentID, playlistPersistentID});
}

Result<std::string> AddFileToPlaylist(const FolderItem &file, const std::string &playlistPersistentID)
{
    auto track = AddFileToLibrary(file);
    if (!track)
        return track.error();
    // If this step fails, the imported track stays in the library and the caller gets the error
    // instead of its ID.
    if (auto added = AddTrackToPlaylistMac(track.value(), playlistPersistentID); !added)
        return added.error();
    return track;
}

Result<std::string> CreatePlaylist(const std::string &name)
{
    return runForId("createplaylist", {name});
}

Result<void> SetRating(const std::string &persistentID, std::int32_t rating)
{
    // Parameters travel as text, so a rating of 80 is sent as "80"; the value is passed on without
    // a range check.
    return runWithoutResult("setrating", {persistentID, std::to_string(rating)});
}

Result<void> SetPlayedCount(const std::string &persistentID, std::int32_t count)
{
    return runWithoutResult("setplayedcount", {persistentID, std::to_string(count)});
}

Result<FolderItem> ReturnFilePath(const std::string &persistentID)
{
    auto result = run("returnfilepath", {persistentID});
    if (!result)
        return result.error();
    const std::string location = withoutEnclosingQuotes(std::move(result.value()));
    const FolderItem file{std::filesystem::path(location)};
    // A relative path is refused because it would be resolved against the program's working
    // directory and could match an unrelated file. Directories are refused too, since a track's
    // location must be a file.
    if (location.empty() || !file.path().is_absolute() || !file.exists() || file.isDirectory())
        return platform::makeError(Error::Code::NotFound, "iTunes names no existing file", location);
    return file;
}

std::string withoutQuotes(std::string text)
{
    return text::replaceAll(std::move(text), "\"", "");
}

std::string withoutEnclosingQuotes(std::string text)
{
    // The length test keeps a lone quote from counting as both ends of a pair. For the four
    // characters "ab" with its quotes, substr(1, 2) leaves ab; two quotes alone give an empty
    // string.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

} // namespace itunes::iTunesAppScripts
