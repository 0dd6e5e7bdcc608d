#include "app/AppHVX.h"
#include "app/ServerLogger.h"
#include "service/client/HalvestaLogger.h"
#include "service/client/VendorSettings.h"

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
    service::HalvestaLogger m_logger;
};

} // namespace

std::shared_ptr<ServerLogger> makeHalvestaServerLogger(const AppHVX &app)
{
    service::VendorSettings settings;
    settings.ProgramID = app.ProgramID;
    settings.LongVersion = app.VersionNumber;
    settings.XMLRPCVersion = app.XMLRPCVersion;
    settings.ServerUrl = app.ServerUrl;
    settings.CompanyKey = app.CompanyKey;
    settings.ServerLoggingOnHVX = app.ServerLoggingOnHVX;
    service::VendorSettings::Install(std::move(settings));
    return std::make_shared<HalvestaServerLogger>();
}
