/*
 * Stands in for the script host in tests: it records what it is asked to do and gives back
 * prepared results. Compile returns a script that holds the host, and each event executed on that
 * script comes back to the host's answer method, which logs the call and picks the reply. Flags
 * set by a test make compiling, launching or saving fail. One mutex guards the counters, logs and
 * replies.
 */
#include "FakeScriptHost.h"

namespace fixtures {

namespace {
class FakeScript : public itunes::CompiledScript {
public:
    explicit FakeScript(std::shared_ptr<FakeScriptHost> host) : m_host(std::move(host)) {}
    platform::Result<std::string> ExecuteEvent(const std::string &handler,
                                               const std::vector<std::string> &parameters) override
    {
        return m_host->answer(handler, parameters);
    }

private:
    std::shared_ptr<FakeScriptHost> m_host;
};
} // namespace

platform::Result<std::shared_ptr<itunes::CompiledScript>> FakeScriptHost::Compile(const std::string &text)
{
    std::lock_guard lock(mutex);
    // Counted and logged before the failure check, so failed attempts show up in the totals too.
    ++compiles;
    compiledTexts.push_back(text);
    if (failCompile)
        return platform::makeError(platform::Error::Code::Damaged, "compile error");
    return std::shared_ptr<itunes::CompiledScript>(std::make_shared<FakeScript>(shared_from_this()));
}

platform::Result<void> FakeScriptHost::Launch(const platform::FolderItem &)
{
    std::lock_guard lock(mutex);
    ++launches;
    if (failLaunch)
        return platform::makeError(platform::Error::Code::NotFound, "no application");
    return {};
}

platform::Result<void> FakeScriptHost::SaveLibrary()
{
    std::lock_guard lock(mutex);
    ++saves;
    if (failSave)
        return platform::makeError(platform::Error::Code::Io, "disk full");
    return {};
}

void FakeScriptHost::DiscardUnsavedChanges()
{
    std::lock_guard lock(mutex);
    ++discards;
}

platform::Result<std::string> FakeScriptHost::answer(const std::string &handler,
                                                     const std::vector<std::string> &parameters)
{
    std::lock_guard lock(mutex);
    calls.push_back({handler, parameters});
    // A running callback takes precedence over a stored answer and receives the number of the
    // check, starting at 1, so a test can change the reply over time. It runs with the mutex held.
    if (handler == "isprocessrunning" && running)
        return running(++checks);
    const auto found = answers.find(handler);
    // A handler without a prepared answer succeeds with an empty string.
    return found == answers.end() ? platform::Result<std::string>(std::string()) : found->second;
}

} // namespace fixtures
