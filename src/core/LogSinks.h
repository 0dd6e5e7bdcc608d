#pragma once
// The program's two log sinks for one run, in the data folder's "Logs": the
// program log
// "<start> <Name> Log.txt" and the system log "<start> <Name> System Log.txt",
// where <start> is the start time as "2011-05-03 14.02.09". Both write to their
// file with the date-time prefix. The application object owns them for the run.

#include "core/LogToFileAndWindow.h"
#include "platform/Clock.h"

#include <string>

namespace core {

struct LogSinks {
    LogToFileAndWindow Logger;
    LogToFileAndWindow LoggerHVXSystem;

    // Creates no file: a sink's file comes into being with its first entry.
    static LogSinks Open(const platform::FolderItem &logFolder, platform::TimePoint start,
                         const std::string &programName);
};

} // namespace core
