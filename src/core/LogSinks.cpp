/*
 * Builds both log sinks from one start time, so their file names share the same stem and sort
 * together. File output and the time prefix are switched on; window output keeps its default, off.
 */
#include "core/LogSinks.h"

#include "core/DateHelper.h"

namespace core {

namespace {
LogToFileAndWindow fileSink(const platform::FolderItem &file)
{
    LogToFileAndWindow sink(file);
    sink.LogToFile = true;
    sink.LogWithDateAndTime = true;
    return sink;
}
} // namespace

LogSinks LogSinks::Open(const platform::FolderItem &logFolder, platform::TimePoint start,
                        const std::string &programName)
{
    const std::string stem = DateHelper::DateTimeFilePath(start) + " " + programName;
    return LogSinks{fileSink(logFolder.child(stem + " Log.txt")), fileSink(logFolder.child(stem + " System Log.txt"))};
}

} // namespace core
