#pragma once
// The program log of the run (the data folder's "Logs", which Help → Export Log To Desktop hands
// to support): where a subsystem writes the reason of a failure the user is told about only in
// short, such as each track a copy could not copy. The application installs its log sink at
// start-up; until then, and in tests that install none, entries go nowhere. Any thread; the
// sink opens, appends and closes the file within one entry.

#include <functional>
#include <string>

namespace platform {

using ProgramLogSink = std::function<void(const std::string &text)>;

void installProgramLog(ProgramLogSink sink);
void logToProgramLog(const std::string &text);

} // namespace platform
