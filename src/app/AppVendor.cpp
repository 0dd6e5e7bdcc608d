#include "app/AppHVX.h"
#include "app/ServerLogger.h"
#include "vendor/client/HalvestaLogger.h"
#include "vendor/client/VendorSettings.h"

namespace {

class HalvestaServerLogger : public ServerLogger {
public:
    void LogMessage(const std::string &eventName, const std::string &detail) override
    {
        m_logger.LogMessage(eventName, detail);
    }
    void LogMessageSynchronous(const std::string &eventName, const std::string &detail) override
    {
        m_logger.LogMessageSynchronous(eventName, detail);
    }

private:
    vendor::HalvestaLogger m_logger;
};

} // namespace

std::shared_ptr<ServerLogger> makeHalvestaServerLogger(const AppHVX &app)
{
    vendor::VendorSettings settings;
    settings.ProgramID = app.ProgramID;
    settings.LongVersion = app.VersionNumber;
    settings.XMLRPCVersion = app.XMLRPCVersion;
    settings.ServerUrl = app.ServerUrl;
    settings.CompanyKey = app.CompanyKey;
    settings.ServerLoggingOnHVX = app.ServerLoggingOnHVX;
    vendor::VendorSettings::Install(std::move(settings));
    return std::make_shared<HalvestaServerLogger>();
}
