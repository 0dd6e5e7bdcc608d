/*
 * Runs the program's handlers against one library held in memory. Compile returns a script that
 * shares ownership of the host; its ExecuteEvent checks name and parameter count, then calls run,
 * which takes the lock and lets runLocked pick the StandInLibrary operation. library() opens the
 * library on demand and opens it again when it has gone stale. Changes stay in memory until
 * SaveLibrary or the quit handler writes them. The private methods expect m_mutex to be held, and
 * since it is not recursive they must not call the public ones that lock it.
 */
#include "itunes_host/StandInHost.h"

#include "itunes/LibraryScan.h"
#include "itunes/Logging.h"
#include "itunes_host/ScriptCompiler.h"
#include "platform/Text.h"

#include <filesystem>
#include <fstream>

namespace itunes_host {

using platform::Error;
using platform::FolderItem;
using platform::Result;

namespace {

const char *const kApplicationName = "iTunes.app";
const char *const kProcessName = "iTunes";

// Holds the host by shared_ptr, so a script may outlive every other owner of the host. The host
// keeps no pointer back, so there is no ownership cycle.
class StandInScript : public itunes::CompiledScript {
public:
    StandInScript(std::shared_ptr<StandInHost> host, HandlerTable handlers)
        : m_host(std::move(host)), m_handlers(std::move(handlers))
    {
    }

    Result<std::string> ExecuteEvent(const std::string &handler, const std::vector<std::string> &parameters) override
    {
        const auto found = m_handlers.find(itunes::asciiLower(handler));
        if (found == m_handlers.end())
            return platform::makeError(Error::Code::NotFound, "the script defines no such handler", handler);
        // runLocked reads p[0] and p[1] without looking at the size; this test is what makes those
        // reads valid. A "setRating" call with one parameter stops here.
        if (found->second != parameters.size())
            return platform::makeError(Error::Code::Failed, "wrong number of parameters", handler);
        return m_host->run(found->first, parameters);
    }

private:
    std::shared_ptr<StandInHost> m_host;
    HandlerTable m_handlers;
};

// Gives handlers without an answer the string result that run returns: an empty string on success,
// the error otherwise.
Result<std::string> done(const Result<void> &result)
{
    if (!result)
        return result.error();
    return std::string();
}

} // namespace

StandInHost::StandInHost(itunes::iTunesFolders folders) : m_folders(std::move(folders)) {}

Result<void> StandInHost::SaveLibrary()
{
    std::lock_guard lock(m_mutex);
    // With no library in memory there can be no unsaved change, so this counts as success.
    if (!m_library)
        return {};
    auto saved = m_library->save();
    if (!saved)
        qCWarning(lcITunes) << "stand-in: cannot write the library:" << saved.error().describe().c_str();
    return saved;
}

// Takes no lock, as it touches none of the guarded state. shared_from_this throws when no
// shared_ptr owns the host.
Result<std::shared_ptr<itunes::CompiledScript>> StandInHost::Compile(const std::string &text)
{
    auto handlers = compileHandlers(text);
    if (!handlers)
        return handlers.error();
    return std::shared_ptr<itunes::CompiledScript>(
        std::make_shared<StandInScript>(shared_from_this(), std::move(handlers.value())));
}

Result<void> StandInHost::Launch(const FolderItem &application)
{
    if (!text::equalsIgnoreCase(application.name(), kApplicationName))
        return platform::makeError(Error::Code::NotFound, "the stand-in opens only iTunes", application.absolutePath());
    std::lock_guard lock(m_mutex);
    auto lib = library();
    if (!lib)
        return lib.error();
    if (auto created = lib.value()->createIfMissing(); !created)
        return created.error();
    // Set only after the library could be opened and, if missing, written; a failed launch leaves
    // the flag as it was.
    m_running = true;
    return {};
}

bool StandInHost::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

// Answers with the file of the open library, else with the same search library() would make, but
// opens and creates nothing.
FolderItem StandInHost::libraryFile() const
{
    std::lock_guard lock(m_mutex);
    if (m_library)
        return m_library->file();
    auto found = itunes::iTunesSpecialFolder::MusicLibrary(m_folders);
    return found ? found.value() : itunes::iTunesSpecialFolder::DefaultLibrary(m_folders);
}

void StandInHost::DiscardUnsavedChanges()
{
    std::lock_guard lock(m_mutex);
    m_library.reset(); // the next handler reads the file
}

// The pointer leads into m_library and is good only while the caller holds the lock, since a later
// call may replace the object. When opening fails m_library stays empty, so the next call tries
// again.
Result<StandInLibrary *> StandInHost::library()
{
    // What another program wrote while nothing of ours waited to be written is read afresh.
    if (m_library && m_library->isStale())
        m_library.reset();
    if (!m_library) {
        auto found = itunes::iTunesSpecialFolder::MusicLibrary(m_folders);
        const FolderItem file = found ? found.value() : itunes::iTunesSpecialFolder::DefaultLibrary(m_folders);
        auto opened = StandInLibrary::open(file, m_folders.music);
        if (!opened)
            return opened.error();
        m_library.emplace(std::move(opened.value()));
    }
    return &*m_library;
}

Result<std::string> StandInHost::run(const std::string &handler, const std::vector<std::string> &parameters)
{
    std::lock_guard lock(m_mutex);
    // A handler that fails changes nothing, so the changes of those before it stay.
    auto result = runLocked(handler, parameters);
    if (!result)
        qCWarning(lcITunes) << "stand-in handler" << handler.c_str() << "failed:" << result.error().describe().c_str();
    return result;
}

Result<std::string> StandInHost::runLocked(const std::string &handler, const std::vector<std::string> &p)
{
    // This and the quit handler come before library() is called, so asking about a process or
    // quitting neither opens the library nor marks iTunes as running.
    if (handler == "isprocessrunning")
        return std::string(processRunning(p[0]) ? "true" : "false");
    if (handler == "killprocess") {
        if (!text::equalsIgnoreCase(p[0], kProcessName))
            return platform::makeError(Error::Code::Refused, "the stand-in quits only iTunes", p[0]);
        // iTunes writes its library as it quits; one it cannot write keeps it running.
        if (m_library && m_library->hasUnsavedChanges())
            if (auto saved = m_library->save(); !saved)
                return saved.error();
        m_running = false;
        return std::string();
    }

    // From here on a handler needs the library; one that cannot be opened fails the handler before
    // m_running is set.
    auto lib = library();
    if (!lib)
        return lib.error();
    StandInLibrary &l = *lib.value();
    m_running = true; // telling iTunes to do something starts it, as on a Mac
    if (handler == "importtrack")
        return l.importTrack(p[0]);
    if (handler == "createplaylist")
        return l.createPlaylist(p[0]);
    if (handler == "addtracktoplaylist")
        return done(l.addTrackToPlaylist(p[0], p[1]));
    if (handler == "setrating")
        return done(l.setRating(p[0], p[1]));
    if (handler == "setplayedcount")
        return done(l.setPlayedCount(p[0], p[1]));
    if (handler == "returnfilepath")
        return l.filePath(p[0]);
    if (handler == "rating")
        return l.rating(p[0]);
    if (handler == "reveal")
        return done(l.reveal(p[0]));
    if (handler == "deletetrack")
        return done(l.deleteTrack(p[0]));
    if (handler == "deleteplaylist")
        return done(l.deletePlaylist(p[0]));
    if (handler == "deletealltracksfromplaylist")
        return done(l.deleteAllTracksFromPlaylist(p[0]));
    // Reached when knownHandlers lists a name that has no branch above.
    return platform::makeError(Error::Code::NotFound, "the stand-in has no such handler", handler);
}

// iTunes is answered from the flag alone, without regard to real processes.
bool StandInHost::processRunning(const std::string &name) const
{
    if (text::equalsIgnoreCase(name, kProcessName))
        return m_running;
    // Any other process: the kernel's list of command names, as System Events would answer.
    std::error_code ec;
    // If /proc cannot be opened, the error_code form gives an empty range instead of throwing, and
    // the answer is false.
    for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        // Only entries made of digits alone are processes; others, such as "meminfo", are skipped.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        // A process may end between the listing and this read; getline then fails and the search
        // goes on.
        if (std::getline(comm, command) && command == name)
            return true;
    }
    return false;
}

} // namespace itunes_host
