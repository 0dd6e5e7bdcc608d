#pragma once
// The usage logger: reports usage events ("StartBasicCopyToiTunes", "FinishedCopying" …) to
// the vendor service as "LogMessage" calls. Lives on the GUI thread; LogMessage may be called
// from any thread and returns at once (the call is handed to the GUI thread in order).
// Nothing is written locally and nothing is shown; failures end in Error, which the
// application's own logger leaves unhandled.

#include "service/client/HalvestaXMLRPC.h"

#include "platform/UsageLog.h"

#include <functional>

namespace service {

class HalvestaLogger : public HalvestaXMLRPC, public platform::UsageLog {
public:
    explicit HalvestaLogger(QObject *parent = nullptr);

    void LogMessage(const std::string &eventName, const std::string &detail) override;
    // The same report, waiting until it is answered or nothing has moved for the no-progress
    // limit (10 seconds). GUI thread; used once, at quit.
    void LogMessageSynchronous(const std::string &eventName, const std::string &detail);

    // Raised when the service has answered an asynchronous "LogMessage" of this logger.
    std::function<void()> OnLogMessage;

protected:
    void ResponseReceived(const std::string &methodName, const XMLRPC::Value &value) override;

private:
    void send(const std::string &server, XMLRPC::Message message);
};

} // namespace service
