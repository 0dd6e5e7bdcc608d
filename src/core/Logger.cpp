/*
 * Writes trace entries to a file whose name is fixed once per run. WriteLog checks the switch,
 * formats the entry and passes it to append, which checks again under the lock and creates the
 * file when it is absent. Configure has to come before the first logging call, since the identity
 * it sets goes into the path.
 */
#include "core/Logger.h"

#include "core/AppHelper.h"
#include "platform/Clock.h"

#include <mutex>

namespace core::Logger {

namespace {

struct State {
    // Recursive because append calls SetLocation and ClearLog, which take the same lock.
    std::recursive_mutex mutex;
    platform::FolderItem location;
    bool loggingOn = false;
    AppIdentity identity;
};

State &state()
{
    static State s;
    return s;
}

bool loggingOn(State &s)
{
    return s.loggingOn;
}

std::string traceFileName(const AppIdentity &app, const platform::LocalDateTime &t)
{
    // The time parts are not zero-padded: 09:07:03 becomes "9-7-3".
    return app.longVersion + "-" + app.shortVersion + "-" + platform::sqlDate(t) + "-" + std::to_string(t.hour) + "-" +
           std::to_string(t.minute) + "-" + std::to_string(t.second) + "-Log.txt";
}

// Appends one entry, creating the file (and the Logs folder) first when needed.
// A trace that cannot be written is dropped: the device calls it follows must
// go on regardless.
void append(const std::string &entry)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    SetLocation();
    if (!loggingOn(s))
        return;
    // ClearLog creates the folder and an empty file, which the append below then extends.
    if (!s.location.exists())
        ClearLog();
    (void)s.location.appendText(entry);
}

// Fixes the file name (always) and tells whether the trace writes.
bool traceOn()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    SetLocation();
    return loggingOn(s);
}

std::string headerLine(const std::string &name, bool isError)
{
    return platform::sqlDateTime(platform::toLocal(platform::now())) + "\t" + (isError ? "ERROR" : "") + "\t" + name +
           "\n";
}

} // namespace

void Configure(bool loggingOn, const AppIdentity &identity)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Switching takes effect at once, but a new identity no longer changes a location that is
    // already fixed.
    s.loggingOn = loggingOn;
    s.identity = identity;
}

void SetLocation()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Only a null location is filled in, so a run that passes midnight keeps its first file name.
    if (s.location.isNull())
        s.location = AppHelper::ApplicationData(s.identity)
                         .child("Logs")
                         .child(traceFileName(s.identity, platform::toLocal(platform::now())));
}

void ClearLog()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    SetLocation();
    if (!loggingOn(s))
        return;
    const platform::FolderItem folder = s.location.parent();
    if (!folder.isDirectory())
        (void)folder.createAsFolder(true);
    (void)s.location.writeAtomically({});
}

void WriteLog(const std::string &name, bool isError, std::initializer_list<platform::Variant> values)
{
    // Tested before formatting, so a disabled trace skips the work of building the text.
    if (traceOn())
        append(headerLine(name, isError) + ArrayToString(values) + "\n");
}

void WriteLog(const std::string &name, bool isError, const std::string &text)
{
    if (traceOn())
        append(headerLine(name, isError) + "\t\t" + text + "\n\n");
}

std::string ArrayToString(const std::vector<platform::Variant> &values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Even positions are names and odd ones values that end the line: {"a", "1"} gives nine
        // tabs, "(a)", a tab, "1" and a newline. A name left without a value ends in a tab, with
        // no newline.
        if (i % 2 == 0)
            out += std::string(9, '\t') + "(" + values[i].toString() + ")\t";
        else
            out += values[i].toString() + "\n";
    }
    return out;
}

platform::FolderItem Location()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.location;
}

void ResetForTests()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.location = {};
    s.loggingOn = false;
    s.identity = {};
}

} // namespace core::Logger
