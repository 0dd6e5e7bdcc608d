#pragma once
// The base of every vendor service client. It puts the once-per-run computer report
// ("CreateComputerInformation") in front of a client's first asynchronous call, holds that
// call until the report is answered, and narrows the client's events to two: a call answered
// (ResponseReceived) and a call failed (Error). GUI thread only, like XMLRPC::Client.

#include "service/xmlrpc/Client.h"

#include <functional>
#include <optional>

namespace service {

class HalvestaXMLRPC : public XMLRPC::Client {
public:
    explicit HalvestaXMLRPC(QObject *parent = nullptr);

    // True: a failed report fails the held call too (the owner hears of both).
    // False: the held call is sent all the same.
    bool IsCreateComputerInformationRequired = true;

    // The owner's handlers; either may be empty.
    std::function<void(const std::string &methodName, std::int32_t code, const std::string &message)> OnError;
    std::function<void(const std::string &methodName, const XMLRPC::Value &value)> OnResponseReceived;

protected:
    // What subclasses take; by default they go to the owner's handlers.
    virtual void ResponseReceived(const std::string &methodName, const XMLRPC::Value &value);
    virtual void Error(const std::string &methodName, std::int32_t code, const std::string &message);

    std::string Event_UserAgent() override { return {}; }
    std::string ApplicationLongVersion() const override;
    bool Event_SendBegin(const XMLRPC::Message &message) final;
    void Event_ResponseReceived(const std::string &methodName, const XMLRPC::Value &value) final;
    void Event_Error(const std::string &methodName, std::int32_t code, const std::string &message) final;

private:
    enum class ReportState { Fresh, Reporting, Done };

    void CreateComputerInformation();

    ReportState m_reportState = ReportState::Fresh;
    std::optional<XMLRPC::Message> mOriginalMessage;
};

} // namespace service
