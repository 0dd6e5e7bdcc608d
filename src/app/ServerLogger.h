#pragma once
// What the application object needs of its usage logger: asynchronous reports for every
// subsystem (installed as the platform's usage log) and the one synchronous report at quit.
// The program's is the vendor service's HalvestaLogger; tests record. GUI thread for the
// synchronous report; LogMessage from any thread.

#include "platform/UsageLog.h"

#include <memory>
#include <string>

class ServerLogger : public platform::UsageLog {
public:
    // Waits for the report's answer at most a short while (two seconds), off the GUI thread's
    // event loop; a report still out then is dropped.
    virtual void LogMessageSynchronous(const std::string &eventName, const std::string &detail) = 0;
};

class AppHVX;
// The vendor service's usage logger behind this interface, with the application's settings
// (program id, service address, key, logging switch) installed for the vendor client.
std::shared_ptr<ServerLogger> makeHalvestaServerLogger(const AppHVX &app);
