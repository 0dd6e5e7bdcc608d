#pragma once
// One HTTP POST of an XML-RPC request, with the limits put on an untrusted peer: TLS 1.2 or
// later with Qt's certificate and host-name checks (SSL errors are never ignored), no
// redirect followed here, a ceiling on the reply, an end when nothing moves for a while, and an
// end when the whole exchange takes too long (a peer dribbling a byte a second never stops
// moving).
// An HttpPost lives on the thread that made it and reports there, once, unless destroyed first.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace XMLRPC {

struct HttpRequest {
    QUrl url;
    QByteArray body;
    QByteArray userAgent;
    QList<QSslCertificate> extraCaCertificates; // trusted besides the system's (tests)
};

struct HttpLimits {
    std::chrono::milliseconds noProgress{30000};
    std::chrono::milliseconds total{60000};
    qint64 maxReplyBytes = 1024 * 1024;
};

struct HttpResult {
    enum class Kind { Response, ConnectionFailed, TimedOut, TooSlow, TooLarge };
    Kind kind = Kind::ConnectionFailed;
    int status = 0;
    QByteArray body;
    QByteArray location;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
};

class HttpPost : public QObject {
public:
    using Done = std::function<void(HttpResult)>;
    using Progress = std::function<void(qint64 done, qint64 total)>;

    HttpPost(QNetworkAccessManager &network, const HttpRequest &request, HttpLimits limits, Done done,
             Progress sent = {}, Progress received = {});
    ~HttpPost() override;

    // Blocks the calling thread (never spinning its event loop) while a thread of its own
    // carries the POST.
    static HttpResult postAndWait(const HttpRequest &request, HttpLimits limits);

private:
    void finish(HttpResult::Kind kind);
    void restartTimer();

    QNetworkReply *m_reply = nullptr;
    QTimer m_timer;      // no progress
    QTimer m_totalTimer; // the whole exchange
    HttpLimits m_limits;
    Done m_done;
    bool m_finished = false;
    HttpResult::Kind m_abortKind = HttpResult::Kind::ConnectionFailed;
};

} // namespace XMLRPC
