#pragma once
// A log sink: appends entries to one log file, optionally prefixed with the
// local date and time
// ("2011-03-04 15:07:09 text"), and optionally hands them to the log window.
// Each entry opens, appends and closes the file (mode 0600) within one call, so
// any thread may log; a file that is never written to is never created.

#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <functional>
#include <string>

namespace core {

class LogToFileAndWindow {
public:
    explicit LogToFileAndWindow(platform::FolderItem file = {});

    bool LogToFile = false;
    bool LogToWindow = false;
    bool LogWithDateAndTime = false;

    // Writes one entry to the enabled outputs. When the file cannot be appended
    // to, the entry is lost, the window step is skipped and the error is
    // returned; nothing is retried. Only the first line of a multi-line text
    // carries the prefix.
    platform::Result<void> Log(const std::string &text);
    // Logs the current date and time as the entry's text.
    platform::Result<void> LogDateAndTime();
    // As Log(text); the second text has no effect.
    platform::Result<void> Log(const std::string &text, const std::string &text2);

    const platform::FolderItem &file() const { return mLogLocation; }

    // Where window output goes: the GUI installs the log window's Append (posted
    // to the GUI thread). Without one, window output is dropped.
    using WindowAppender = std::function<void(const std::string &text)>;
    static void SetWindowAppender(WindowAppender appender);

private:
    platform::FolderItem mLogLocation;
};

} // namespace core
