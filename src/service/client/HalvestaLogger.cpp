/*
 * Turns usage events into "LogMessage" calls, provided the logging switch is on. Settings are
 * copied on the calling thread; the send itself happens on the GUI thread, directly or through a
 * posted call.
 */
#include "service/client/HalvestaLogger.h"

#include "service/client/HalvestaXMLRPCMessage.h"
#include "service/client/VendorSettings.h"

#include "platform/Text.h"
#include "platform/Ui.h"

namespace service {

namespace {

// Settings are read by the caller at the moment of the call, as the switch may change.
std::optional<HalvestaXMLRPCMessage> buildReport(const VendorSettings &settings, const std::string &eventName,
                                                 const std::string &detail)
{
    // No message is built when logging is off, and both callers take the empty result as their
    // signal to stop.
    if (!settings.ServerLoggingOnHVX)
        return std::nullopt;
    HalvestaXMLRPCMessage message("LogMessage");
    message.AddParam_String(settings.ProgramID);
    message.AddParam_String(eventName);
    message.AddParam_String(detail);
    return message;
}

} // namespace

HalvestaLogger::HalvestaLogger(QObject *parent) : HalvestaXMLRPC(parent) {}

void HalvestaLogger::LogMessage(const std::string &eventName, const std::string &detail)
{
    const VendorSettings settings = VendorSettings::Current();
    auto message = buildReport(settings, eventName, detail);
    if (!message)
        return;
    if (ui::isGuiThread()) {
        send(settings.ServerUrl, std::move(*message));
        return;
    }
    // The closure owns the address and the message, so nothing refers to the caller's locals once
    // it has returned; mutable lets the message be moved out again.
    ui::post(this, [this, server = settings.ServerUrl, message = std::move(*message)]() mutable {
        send(server, std::move(message));
    });
}

void HalvestaLogger::send(const std::string &server, XMLRPC::Message message)
{
    RPCServer = server;
    SendMessage(message);
}

void HalvestaLogger::LogMessageSynchronous(const std::string &eventName, const std::string &detail)
{
    const VendorSettings settings = VendorSettings::Current();
    auto message = buildReport(settings, eventName, detail);
    if (!message)
        return;
    RPCServer = settings.ServerUrl;
    (void)SendSynchronousMessage(*message);
}

// Overrides the base handler without calling it, so OnResponseReceived is not raised for this
// class.
void HalvestaLogger::ResponseReceived(const std::string &methodName, const XMLRPC::Value &)
{
    if (text::equalsIgnoreCase(methodName, "LogMessage") && OnLogMessage)
        OnLogMessage();
}

} // namespace service
