/*
 * Sends one POST and reports its outcome through a callback, while two timers and a size ceiling
 * watch over it. Whichever limit is hit first stores its reason in m_abortKind and aborts the
 * reply; the abort raises the same finished signal as a normal end, so every outcome passes
 * through finish. That method builds the result, lets go of the reply and calls the callback last.
 * postAndWait wraps this in a thread with its own event loop for callers that need to block.
 */
#include "service/xmlrpc/HttpPost.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>

#include <memory>

namespace XMLRPC {

HttpPost::HttpPost(QNetworkAccessManager &network, const HttpRequest &request, HttpLimits limits, Done done,
                   Progress sent, Progress received)
    : m_limits(limits), m_done(std::move(done))
{
    QNetworkRequest req(request.url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
    req.setRawHeader("User-Agent", request.userAgent);
    // A redirect therefore arrives as an ordinary response with its 3xx status, and finish copies
    // the Location header for the caller to act on.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (request.url.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!request.extraCaCertificates.isEmpty())
            tls.addCaCertificates(request.extraCaCertificates);
        req.setSslConfiguration(tls);
    }

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The reason must be stored before abort(), which can emit finished, and so run finish,
        // before it returns.
        m_abortKind = HttpResult::Kind::TimedOut;
        m_reply->abort();
    });

    m_totalTimer.setSingleShot(true);
    connect(&m_totalTimer, &QTimer::timeout, this, [this] {
        m_abortKind = HttpResult::Kind::TooSlow;
        m_reply->abort();
    });

    m_reply = network.post(req, request.body);
    connect(m_reply, &QNetworkReply::uploadProgress, this, [this, sent](qint64 done, qint64 total) {
        restartTimer();
        if (sent)
            sent(done, total);
    });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this, received](qint64 done, qint64 total) {
        restartTimer();
        // total is -1 while the length is unknown, so the bytes received are tested too. When the
        // length is announced, an oversized reply ends before its body has been transferred.
        if (done > m_limits.maxReplyBytes || total > m_limits.maxReplyBytes) {
            m_abortKind = HttpResult::Kind::TooLarge;
            m_reply->abort();
            // The abort may already have run the callback and destroyed this object, so no member
            // may be touched from here on.
            return;
        }
        if (received)
            received(done, total);
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { restartTimer(); });
    connect(m_reply, &QNetworkReply::finished, this, [this] { finish(HttpResult::Kind::Response); });
    restartTimer();
    // Started once and not restarted by progress, unlike the other timer; this is what bounds a
    // slow but steady transfer.
    m_totalTimer.start(m_limits.total);
}

HttpPost::~HttpPost()
{
    if (m_reply) {
        m_finished = true;
        // Disconnecting first keeps the finished signal of the abort from reaching finish, so the
        // callback does not run during destruction.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpPost::restartTimer()
{
    m_timer.start(m_limits.noProgress);
}

void HttpPost::finish(HttpResult::Kind kind)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    m_totalTimer.stop();
    HttpResult result;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.error = m_reply->error();
    result.errorString = m_reply->errorString();
    if (result.error == QNetworkReply::OperationCanceledError) {
        // Ended by one of the limits above, which left its reason in m_abortKind.
        result.kind = m_abortKind;
    } else if (status.isValid() && status.toInt() > 0) {
        // A status such as 404 or 500 also sets an error on the reply, but the server did answer,
        // so it counts as a response and the error is passed along.
        result.kind = kind;
        result.status = status.toInt();
        // Reading one byte past the limit is enough to detect an oversized body without loading
        // the rest.
        result.body = m_reply->read(m_limits.maxReplyBytes + 1);
        if (result.body.size() > m_limits.maxReplyBytes)
            result.kind = HttpResult::Kind::TooLarge;
        result.location = m_reply->rawHeader("Location");
    } else {
        result.kind = HttpResult::Kind::ConnectionFailed;
    }
    m_reply->deleteLater();
    m_reply = nullptr;
    // The callback is moved to a local because it may destroy this object, and a std::function
    // must not be destroyed while it runs.
    auto done = std::move(m_done);
    done(std::move(result)); // may destroy this object
}

HttpResult HttpPost::postAndWait(const HttpRequest &request, HttpLimits limits)
{
    HttpResult result;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QEventLoop loop;
        QNetworkAccessManager network;
        bool done = false;
        HttpPost post(network, request, limits, [&](HttpResult r) {
            result = std::move(r);
            done = true;
            loop.quit();
        });
        // quit() has no effect on a loop that is not yet running, so if the callback came during
        // construction, exec() would never return.
        if (!done)
            loop.exec();
    }));
    thread->start();
    thread->wait();
    return result;
}

} // namespace XMLRPC
