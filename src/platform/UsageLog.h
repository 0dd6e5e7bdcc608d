#pragma once
// Where every subsystem reports usage and error events for the vendor service
// ("BaseDatabase.ReadDatabaseError", "iPodFileExporter.PerformTracksCopyError" …). The
// application installs its HalvestaLogger at start-up; until then, and in tests that install
// nothing, events go nowhere. LogMessage may be called from any thread and returns at once.

#include <memory>
#include <string>

namespace platform {

class UsageLog {
public:
    virtual ~UsageLog() = default;
    virtual void LogMessage(const std::string &eventName, const std::string &detail) = 0;
};

// The installed logger, or a silent one. Never null.
UsageLog &usageLog();
void installUsageLog(std::shared_ptr<UsageLog> log);

} // namespace platform
