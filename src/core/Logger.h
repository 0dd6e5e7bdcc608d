#pragma once
// The trace of the low-level device calls. Off unless the application switches
// it on (the TraceLogOn setting of its context); then each entry is appended as
// plain text to one file per run in the data folder's "Logs" (mode 0600), named
// "<long version>-<short version>-<2011-04-05-9-7-3>-Log.txt" after the
// configured identity. The name is fixed by the first call of the run, whether
// the trace is on or not. Any thread; entries are serialised.
//
// Entry: "<date time>\t[ERROR]\t<name>", then one line per pair ("\t" × 9,
// "(name)", "\t", value) and an empty line; or two tabs, a text and an empty
// line.

#include "core/AppIdentity.h"
#include "platform/FolderItem.h"
#include "platform/Variant.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace core::Logger {

// Sets the trace up for the run: whether it writes, and the program whose data
// folder holds it and whose version names it. Until then it is off and named
// after the program's own identity.
void Configure(bool loggingOn, const AppIdentity &identity);

void SetLocation();
// Empties the trace file (while the trace is on).
void ClearLog();
// values: name, value, name, value …
void WriteLog(const std::string &name, bool isError, std::initializer_list<platform::Variant> values);
void WriteLog(const std::string &name, bool isError, const std::string &text);
std::string ArrayToString(const std::vector<platform::Variant> &values);

// The trace file of this run (null before the first call).
platform::FolderItem Location();
// Forgets the file name and the set-up, as at the start of a run (tests).
void ResetForTests();

} // namespace core::Logger
