/*
 * Sends a computer report ahead of a client's first call by moving through Fresh, Reporting and
 * Done, never backwards. The first call is copied and held; the report's answer or failure then
 * decides whether it goes out. A stored preference records an answered report, so later clients
 * skip the step.
 */
#include "service/client/HalvestaXMLRPC.h"

#include "service/client/ComputerInformation.h"
#include "service/client/HalvestaXMLRPCMessage.h"
#include "service/client/VendorSettings.h"

#include "core/HVXPrefs.h"
#include "platform/Text.h"

namespace service {

namespace {
constexpr const char *kReportMethod = "CreateComputerInformation";

bool isReport(const std::string &methodName)
{
    return text::equalsIgnoreCase(methodName, kReportMethod);
}
} // namespace

HalvestaXMLRPC::HalvestaXMLRPC(QObject *parent) : XMLRPC::Client(parent) {}

std::string HalvestaXMLRPC::ApplicationLongVersion() const
{
    return VendorSettings::Current().LongVersion;
}

void HalvestaXMLRPC::ResponseReceived(const std::string &methodName, const XMLRPC::Value &value)
{
    if (OnResponseReceived)
        OnResponseReceived(methodName, value);
}

void HalvestaXMLRPC::Error(const std::string &methodName, std::int32_t code, const std::string &message)
{
    if (OnError)
        OnError(methodName, code, message);
}

// Returning true means the call is held here. The report itself must pass, or it would wait for
// itself.
bool HalvestaXMLRPC::Event_SendBegin(const XMLRPC::Message &message)
{
    if (core::HVXPrefs::IsComputerInformationCreated() || isReport(message.MethodName) ||
        m_reportState != ReportState::Fresh)
        return false;
    mOriginalMessage = message;
    // Set before the report is sent, so that coming back here during that send cannot replace the
    // held call.
    m_reportState = ReportState::Reporting;
    CreateComputerInformation();
    return true;
}

void HalvestaXMLRPC::CreateComputerInformation()
{
    const ComputerInformation info = ComputerInformation::ThisComputer();
    HalvestaXMLRPCMessage report(kReportMethod);
    report.AddParam_String(info.platform);
    report.AddParam_String(info.systemVersion);
    report.AddParam_String(info.processor);
    report.AddParam_Integer(info.processorCount);
    report.AddParam_Double(info.memoryMegabytes);
    RPCServer = VendorSettings::Current().ServerUrl;
    SendMessage(report);
}

void HalvestaXMLRPC::Event_ResponseReceived(const std::string &methodName, const XMLRPC::Value &value)
{
    if (!isReport(methodName)) {
        ResponseReceived(methodName, value);
        return;
    }
    core::HVXPrefs::SetIsComputerInformationCreated(true);
    // In any other state there is no held call to release, and only the preference is updated.
    if (m_reportState == ReportState::Reporting) {
        m_reportState = ReportState::Done;
        SendMessage(*mOriginalMessage);
    }
}

void HalvestaXMLRPC::Event_Error(const std::string &methodName, std::int32_t code, const std::string &message)
{
    if (!isReport(methodName) || m_reportState != ReportState::Reporting) {
        Error(methodName, code, message);
        return;
    }
    m_reportState = ReportState::Done;
    // The preference stays unset after a failure, so another client object will try the report
    // again.
    if (!IsCreateComputerInformationRequired) {
        SendMessage(*mOriginalMessage);
        return;
    }
    // The owner hears twice: first the report's name with its own code, then the held call's name
    // with kDropped.
    Error(methodName, code, message);
    // The held call is not sent, but its owner hears so rather than waiting for it.
    Error(mOriginalMessage->MethodName, XMLRPC::kDropped, "Not sent: the computer report failed");
}

} // namespace service
