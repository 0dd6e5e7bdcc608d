#include "app/ServerLogger.h"

namespace {

// Until the vendor service client is linked, nothing is sent, as with no service address.
class PendingServerLogger : public ServerLogger {
public:
    void LogMessage(const std::string &, const std::string &) override {}
    void LogMessageSynchronous(const std::string &, const std::string &) override {}
};

} // namespace

std::shared_ptr<ServerLogger> makeHalvestaServerLogger(const AppHVX &)
{
    return std::make_shared<PendingServerLogger>();
}
