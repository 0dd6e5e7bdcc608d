#pragma once
// Sends XML-RPC method calls to one service over HTTP(S) and reports each outcome through
// virtual events that subclasses take. Lives on the GUI thread and is used only there; its
// events arrive there too. Owned by whoever creates it (a QObject with an optional parent).
//
// One exchange runs at a time; calls sent meanwhile wait in a bounded queue, in order. Every
// asynchronous call ends in exactly one Event_ResponseReceived or Event_Error. Plain HTTP is
// accepted only for this computer's loopback addresses; anything else must be HTTPS.

#include "service/xmlrpc/HttpPost.h"
#include "service/xmlrpc/Message.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

class QNetworkAccessManager;

namespace XMLRPC {

// Codes of Event_Error besides the fault codes a service sends.
enum ErrorCode : std::int32_t {
    kBadReply = 500,       // not XML, wrong root, or not the protocol's form (no DOCTYPE, ≤ 1 MiB)
    kEmptyReply = 501,     // empty body; a blocking call that got no answer
    kHttpError = 502,      // HTTP status other than 200, or a redirect not followed
    kServerNotFound = 503, // name not found or connection refused
    kConnectionLost = 504, // connection closed or lost
    kSocketError = 505,    // any other failure of the connection, TLS included
    kNotSent = 506,        // the call was refused here: no or unsafe address, request not buildable
    kNoProgress = 507,     // nothing moved for the no-progress limit
    kDropped = 508,        // never sent: the queue overflowed, or the call it waited for failed
    kTooSlow = 509,        // the exchange went on past its total limit, however steadily
};

class Client : public QObject {
public:
    struct Limits {
        std::chrono::milliseconds asyncNoProgress{30000};
        std::chrono::milliseconds syncNoProgress{10000};
        // A service that sends a byte now and then never trips the no-progress limit.
        std::chrono::milliseconds asyncTotal{60000};
        std::chrono::milliseconds syncTotal{15000};
        std::size_t maxQueued = 100;
        int maxRedirects = 5;
    };

    explicit Client(QObject *parent = nullptr);
    ~Client() override;

    // Full URL of the service; read when a call is sent (a queued call keeps the URL it was
    // sent with).
    std::string RPCServer;
    // The port used when RPCServer names none: set here, else 443 for HTTPS, else 80.
    int RPCPort() const;
    void SetRPCPort(int port) { m_overridePort = port; }

    void SendMessage(const Message &message);
    // Waits until the answer is complete, nothing has moved for the no-progress limit or the
    // total limit has passed; the decoded result, or nil after Event_Error.
    Value SendSynchronousMessage(const Message &message);

    std::int32_t LastError() const { return m_lastError; }
    std::string LastErrorString() const { return m_lastErrorString; }

    bool Busy() const { return m_exchange != nullptr; }
    std::size_t QueuedCount() const { return m_queue.size(); }

    void SetLimits(const Limits &limits) { m_limits = limits; }
    // Certificates trusted besides the system's, for a test peer's own certificate.
    void SetTrustedCertificates(QList<QSslCertificate> certificates) { m_extraCa = std::move(certificates); }

    // "Qt <version>": the framework named in the user agent.
    static std::string FrameworkIdentification();
    // The operating system named in the user agent and the computer report: "Linux".
    static std::string PlatformName();

protected:
    // An empty answer selects DefaultUserAgent().
    virtual std::string Event_UserAgent() { return {}; }
    // Raised before an asynchronous call is posted; true means the subclass has taken the
    // message (it will send it later itself) and nothing is posted for it now.
    virtual bool Event_SendBegin(const Message &) { return false; }
    virtual void Event_SendComplete(const Message &) {}
    virtual void Event_SendProgress(const Message &, double sent, double total) {}
    virtual void Event_ReceiveProgress(const Message &, double received, double total) {}
    virtual void Event_ResponseReceived(const std::string &methodName, const Value &value) {}
    virtual void Event_Error(const std::string &methodName, std::int32_t code, const std::string &text) {}

    // The application's long version text for the user agent.
    virtual std::string ApplicationLongVersion() const;
    std::string DefaultUserAgent() const;
    // Sets LastError / LastErrorString and raises Event_Error.
    void IssueError(const std::string &methodName, std::int32_t code, const std::string &text);

private:
    struct Pending {
        Message message;
        std::string server;
    };
    struct Prepared {
        HttpRequest request;
        bool ok = false;
    };
    struct Exchange;

    Prepared prepare(const Message &message, const std::string &server);
    void start(Pending pending);
    void post(Message message, HttpRequest request, QUrl origin, int redirects);
    void finished(HttpResult result);
    void pump();
    Value processResponse(const Message &message, const QByteArray &body, bool raiseResponse);
    void issueConnectionError(const Message &message, const HttpResult &result);

    QNetworkAccessManager *m_network;
    std::unique_ptr<Exchange> m_exchange;
    std::deque<Pending> m_queue;
    Limits m_limits;
    QList<QSslCertificate> m_extraCa;
    Message m_lastMessage;
    bool m_secure = false;
    int m_overridePort = 0;
    std::int32_t m_lastError = 0;
    std::string m_lastErrorString;
};

} // namespace XMLRPC
