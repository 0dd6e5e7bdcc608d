/*
 * Records a client's events as counters and a list of outcomes, reads the peer's call log back
 * into structs, and has openssl write a certificate and key. Tests send through the recording
 * client, wait until an outcome appears and can then compare it with what the peer logged.
 */
#include "VendorTestSupport.h"

#include "support/TestFiles.h"

#include <QJsonDocument>
#include <QProcess>

#include <stdexcept>

namespace vendortest {

bool RecordingClient::Event_SendBegin(const XMLRPC::Message &)
{
    ++sendBegins;
    // With false the send goes ahead.
    return false;
}

void RecordingClient::Event_ResponseReceived(const std::string &method, const XMLRPC::Value &value)
{
    outcomes.push_back(Outcome{method, true, value, 0, {}});
}

void RecordingClient::Event_Error(const std::string &method, std::int32_t code, const std::string &text)
{
    outcomes.push_back(Outcome{method, false, {}, code, text});
}

std::vector<LoggedCall> readCallLog(const std::filesystem::path &log)
{
    std::vector<LoggedCall> calls;
    for (const QByteArray &line : QByteArray::fromStdString(support::readFile(log)).split('\n')) {
        // A newline at the end of the log leaves an empty last piece after the split, which is not
        // a call.
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject call = QJsonDocument::fromJson(line).object();
        calls.push_back(LoggedCall{call.value("method").toString().toStdString(), call.value("params").toArray()});
    }
    return calls;
}

void makeTestCertificate(const std::filesystem::path &cert, const std::filesystem::path &key)
{
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", QString::fromStdString(key.string()),
                              "-out", QString::fromStdString(cert.string())});
    // waitForFinished is also false when openssl could not be started, so a missing program ends
    // in the exception too.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl could not make a test certificate: " +
                                 openssl.readAllStandardError().toStdString());
}

} // namespace vendortest
