#pragma once
// The stand-in for iTunes on Linux: a ScriptHost that "compiles" the handler libraries the
// program sends and runs their handlers against a library file in iTunes' own layout (found
// where iTunes would keep it, else made in Music/iTunes). Like iTunes it keeps the library in
// memory and writes it when asked (SaveLibrary, at the end of an import and now and then during
// a long one) and when it quits; what no write kept is forgotten when asked, and when it goes
// (an import counts only once a write kept it, so nothing may be written after its report). It counts as running once
// launched. Safe from any thread: one lock serialises every handler. Create it with make_shared.

#include "itunes/ScriptHost.h"
#include "itunes/iTunesSpecialFolder.h"
#include "itunes_host/StandInLibrary.h"

#include <memory>
#include <mutex>
#include <optional>

namespace itunes_host {

class StandInHost : public itunes::ScriptHost, public std::enable_shared_from_this<StandInHost> {
public:
    explicit StandInHost(itunes::iTunesFolders folders = itunes::iTunesFolders::system());

    platform::Result<std::shared_ptr<itunes::CompiledScript>> Compile(const std::string &text) override;
    // Opens "iTunes.app" only: makes the library when there is none and counts as running.
    platform::Result<void> Launch(const platform::FolderItem &application) override;
    platform::Result<void> SaveLibrary() override;
    void DiscardUnsavedChanges() override;

    bool isRunning() const;
    // The library file the stand-in keeps (whether or not it exists yet).
    platform::FolderItem libraryFile() const;

    // Runs one handler; the compiled script has already checked that it defines it.
    platform::Result<std::string> run(const std::string &handler, const std::vector<std::string> &parameters);

private:
    platform::Result<StandInLibrary *> library();
    platform::Result<std::string> runLocked(const std::string &handler, const std::vector<std::string> &p);
    bool processRunning(const std::string &name) const;

    mutable std::mutex m_mutex;
    itunes::iTunesFolders m_folders;
    std::optional<StandInLibrary> m_library;
    bool m_running = false;
};

} // namespace itunes_host
