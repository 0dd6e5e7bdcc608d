/*
 * Formats an entry once and sends the same text to the file and then to a window callback shared
 * by all sinks. A file error returns early, before the callback.
 */
#include "core/LogToFileAndWindow.h"

#include "platform/Clock.h"

#include <mutex>

namespace core {

namespace {
std::mutex g_appenderMutex;
LogToFileAndWindow::WindowAppender g_appender;
} // namespace

LogToFileAndWindow::LogToFileAndWindow(platform::FolderItem file) : mLogLocation(std::move(file)) {}

platform::Result<void> LogToFileAndWindow::Log(const std::string &text)
{
    const std::string entry =
        LogWithDateAndTime ? platform::sqlDateTime(platform::toLocal(platform::now())) + " " + text : text;
    if (LogToFile && !mLogLocation.isNull()) {
        auto written = mLogLocation.appendText(entry + "\n");
        if (!written)
            return written;
    }
    if (LogToWindow) {
        // Held during the callback, so a replacement waits for a running call to finish. The mutex
        // is not recursive: the callback must not log to the window or call SetWindowAppender
        // itself.
        std::lock_guard lock(g_appenderMutex);
        if (g_appender)
            g_appender(entry);
    }
    return {};
}

platform::Result<void> LogToFileAndWindow::LogDateAndTime()
{
    return Log(platform::sqlDateTime(platform::toLocal(platform::now())));
}

platform::Result<void> LogToFileAndWindow::Log(const std::string &text, const std::string &)
{
    return Log(text);
}

void LogToFileAndWindow::SetWindowAppender(WindowAppender appender)
{
    std::lock_guard lock(g_appenderMutex);
    g_appender = std::move(appender);
}

} // namespace core
