#pragma once
// Export Log To Desktop: the log folder as a new zip archive on the Desktop, named
// "<program> <yyyy-mm-dd hh.mm.ss>.zip" (" 2", " 3" … added before ".zip" when the name is taken).
// The archive is built in a private temporary folder and appears on the Desktop only when
// complete, with mode 0600 where the file system keeps permissions; nothing that already exists
// is replaced. Any thread.

#include "platform/Clock.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"

#include <string>

namespace LogArchive {

// The archive's file name for a given moment.
std::string archiveName(const std::string &programName, platform::TimePoint when);

// Returns the archive written; on failure nothing is left on the Desktop but the Desktop folder
// itself, which is created when missing.
platform::Result<platform::FolderItem> exportLogs(const platform::FolderItem &logFolder,
                                                  const platform::FolderItem &desktop, const std::string &programName,
                                                  platform::TimePoint when);

} // namespace LogArchive
