#include "app/AppHVX.h"
#include "app/ServerLogger.h"
#include "service/client/HalvestaLogger.h"
#include "service/client/VendorSettings.h"

namespace {

constexpr std::chrono::milliseconds kLastReportLimit{2000};

class HalvestaServerLogger : public ServerLogger {
public:
    void LogMessage(const std::string &eventName, const std::string &detail) override
    {
        m_logger.LogMessage(eventName, detail);
    }
    void LogMessageSynchronous(const std::string &eventName, const std::string &detail) override
    {
        // Sent at quit, after the window has gone: a service that does not answer must not hold
        // the process for long, so the report gets a short time and is dropped after it.
        XMLRPC::Client::Limits limits;
        limits.syncNoProgress = kLastReportLimit;
        limits.syncTotal = kLastReportLimit;
        m_logger.SetLimits(limits);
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
