#pragma once
// Shared pieces of the vendor client tests: an XML-RPC client that records its events, the
// Python peer's call log, and a test certificate made with openssl.

#include "service/xmlrpc/Client.h"

#include <QJsonArray>
#include <QJsonObject>

#include <filesystem>
#include <string>
#include <vector>

namespace vendortest {

struct Outcome {
    std::string method;
    bool ok = false;
    XMLRPC::Value value;
    std::int32_t code = 0;
    std::string text;
};

class RecordingClient : public XMLRPC::Client {
public:
    std::vector<Outcome> outcomes;
    int sendCompletes = 0;
    int sendBegins = 0;

protected:
    bool Event_SendBegin(const XMLRPC::Message &) override;
    void Event_SendComplete(const XMLRPC::Message &) override { ++sendCompletes; }
    void Event_ResponseReceived(const std::string &method, const XMLRPC::Value &value) override;
    void Event_Error(const std::string &method, std::int32_t code, const std::string &text) override;
};

struct LoggedCall {
    std::string method;
    QJsonArray params; // [type, value] pairs
    std::string type(int i) const { return params.at(i).toArray().at(0).toString().toStdString(); }
    QJsonValue value(int i) const { return params.at(i).toArray().at(1); }
    std::string text(int i) const { return value(i).toString().toStdString(); }
};

std::vector<LoggedCall> readCallLog(const std::filesystem::path &log);

// A self-signed certificate for 127.0.0.1 (subjectAltName IP) and its key.
void makeTestCertificate(const std::filesystem::path &cert, const std::filesystem::path &key);

} // namespace vendortest
