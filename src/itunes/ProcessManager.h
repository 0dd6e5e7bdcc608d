#pragma once
// Whether a process of a given name runs, asked through the installed ScriptHost with the
// process-check handler. Both scripts are compiled once per process. Any thread.

#include "platform/Result.h"

#include <string>

namespace itunes::ProcessManager {

const std::string &IsProcessRunningText();
const std::string &KillProcessText();

// Compiles both scripts unless they are compiled; a failed compile is an error and is tried
// again on the next call.
platform::Result<void> Precompile();

// True when the check answers "true" (any letter case); a check that cannot run answers false.
bool IsProcessRunning(const std::string &processName);

// Forgets the compiled scripts (a new host was installed, or a test).
void Reset();

} // namespace itunes::ProcessManager
