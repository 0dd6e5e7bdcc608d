#pragma once
// What stands where the program once compiled AppleScript and sent it to iTunes: a host that
// compiles a handler library and runs its handlers by name. Parameters travel as a list of
// texts, never pasted into script text, so a track or playlist name cannot become code.
// The application installs its host at start-up (on Linux the iTunes stand-in); hosts are
// safe to call from any thread.

#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <memory>
#include <string>
#include <vector>

namespace itunes {

class CompiledScript {
public:
    virtual ~CompiledScript() = default;
    // Runs the named handler with the parameters in order; the handler's value as plain text.
    // A handler the script does not define, or one that fails, is an error.
    virtual platform::Result<std::string> ExecuteEvent(const std::string &handler,
                                                       const std::vector<std::string> &parameters) = 0;
};

class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // A script that does not compile is an error; nothing is returned for it.
    virtual platform::Result<std::shared_ptr<CompiledScript>> Compile(const std::string &text) = 0;
    // Starts the application (or brings it to the front when it already runs).
    virtual platform::Result<void> Launch(const platform::FolderItem &application) = 0;
    // Makes every change the handlers have made so far lasting: iTunes holds its library in
    // memory and writes it now and then. An error means the library file lacks those changes;
    // the host keeps them for its next write. A host that writes as it goes has nothing to do.
    virtual platform::Result<void> SaveLibrary() { return {}; }
    // Forgets the changes no write has kept, so that the library is again what its file holds:
    // an import reported as failed because its write failed must not turn up in it later.
    virtual void DiscardUnsavedChanges() {}
};

// The process-wide host; null until one is installed.
void installScriptHost(std::shared_ptr<ScriptHost> host);
std::shared_ptr<ScriptHost> scriptHost();

} // namespace itunes
