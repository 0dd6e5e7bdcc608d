/*
 * Compiles the scripts on first use, caches them behind a mutex and runs the process check from
 * that cache. IsProcessRunning calls Precompile first, then takes its own reference to the script
 * and executes it unlocked. Reset empties the cache, so the next check compiles again through
 * whichever host is installed then.
 */
#include "itunes/ProcessManager.h"

#include "itunes/Logging.h"
#include "itunes/ScriptHost.h"
#include "platform/Text.h"

#include <mutex>

namespace itunes::ProcessManager {

using platform::Error;

namespace {

std::mutex g_mutex;
std::shared_ptr<CompiledScript> IsProcessRunningScript;
std::shared_ptr<CompiledScript> KillProcessScript;

} // namespace

const std::string &IsProcessRunningText()
{
    static const std::string text = text::join({"on isprocessrunning(inProcess)", "tell application \"System Events\"",
                                                "   if exists process inProcess then", "      return true", "   else",
                                                "      return false", "   end if", "end tell", "end isprocessrunning"},
                                               "\r");
    return text;
}

const std::string &KillProcessText()
{
    static const std::string text =
        text::join({"on killprocess(inProcess)", "tell application inProcess to quit", "end killprocess"}, "\r");
    return text;
}

platform::Result<void> Precompile()
{
    std::lock_guard lock(g_mutex);
    // Testing one script is enough, because both are stored together below, after both compiles
    // have succeeded.
    if (IsProcessRunningScript)
        return {};
    const auto host = scriptHost();
    if (!host)
        return platform::makeError(Error::Code::Unavailable, "no script host for the process check");
    auto check = host->Compile(IsProcessRunningText());
    if (!check)
        return check.error();
    auto kill = host->Compile(KillProcessText());
    if (!kill)
        return kill.error();
    IsProcessRunningScript = std::move(check.value());
    KillProcessScript = std::move(kill.value());
    return {};
}

bool IsProcessRunning(const std::string &processName)
{
    if (auto ok = Precompile(); !ok) {
        qCWarning(lcITunes) << "process check unavailable:" << ok.error().describe().c_str();
        return false;
    }
    // The copied pointer keeps the script alive if Reset runs meanwhile, and a slow script does
    // not hold up other callers. Precompile has released the non-recursive mutex by now.
    std::shared_ptr<CompiledScript> script;
    {
        std::lock_guard lock(g_mutex);
        script = IsProcessRunningScript;
    }
    // Reset may have emptied the cache since Precompile returned.
    if (!script)
        return false;
    // The event name must match the handler defined in IsProcessRunningText.
    const auto result = script->ExecuteEvent("isprocessrunning", {processName});
    return result && text::equalsIgnoreCase(result.value(), "true");
}

void Reset()
{
    std::lock_guard lock(g_mutex);
    IsProcessRunningScript.reset();
    KillProcessScript.reset();
}

} // namespace itunes::ProcessManager
