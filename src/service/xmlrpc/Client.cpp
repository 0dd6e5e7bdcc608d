/*
 * Carries calls from a subclass to the service and turns each HTTP outcome into an event. An
 * asynchronous call goes through SendMessage, start, prepare and post; finished then judges the
 * result, may post again for a redirect, and lets pump start the next waiting call. A filled
 * m_exchange marks the client as busy, and that decides whether a call starts or waits. The
 * blocking call shares prepare and processResponse but uses neither m_exchange nor the queue.
 */
#include "service/xmlrpc/Client.h"

#include "service/xmlrpc/Response.h"

#include "platform/Text.h"
#include "platform/Ui.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSysInfo>
#include <QtGlobal>

namespace XMLRPC {

// The state of one HTTP attempt, made by post and taken out by finished. A redirect gets a new
// Exchange with the same origin and a higher count.
struct Client::Exchange {
    Message message;
    HttpRequest request;
    QUrl origin; // where the call was first sent; redirects may not leave its scheme and host
    int redirects = 0;
    std::unique_ptr<HttpPost> post;
};

namespace {

bool isLoopbackHost(const QString &host)
{
    QHostAddress address;
    if (address.setAddress(host))
        return address.isLoopback();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

std::string seconds(std::chrono::milliseconds limit)
{
    return text::formatHashes(static_cast<double>(limit.count()) / 1000.0);
}

} // namespace

Client::Client(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

// Defined here because unique_ptr needs the complete Exchange to delete it. Members go before
// QObject deletes its children, so a running HttpPost is destroyed while m_network still exists.
Client::~Client() = default;

// Without an override the answer follows m_secure, which prepare sets from the last accepted
// address.
int Client::RPCPort() const
{
    if (m_overridePort != 0)
        return m_overridePort;
    return m_secure ? 443 : 80;
}

std::string Client::FrameworkIdentification()
{
    // qVersion gives the Qt version loaded at run time, not the one compiled against.
    return std::string("Qt ") + qVersion();
}

std::string Client::DefaultUserAgent() const
{
    return "Halvesta Software XML-RPC Client 2.0 (" + FrameworkIdentification() + "; " + PlatformName() + "; " +
           ApplicationLongVersion() + ")";
}

std::string Client::PlatformName()
{
#if defined(Q_OS_LINUX)
    return "Linux";
#else
    return QSysInfo::kernelType().toStdString();
#endif
}

std::string Client::ApplicationLongVersion() const
{
    return QCoreApplication::applicationVersion().toStdString();
}

void Client::IssueError(const std::string &methodName, std::int32_t code, const std::string &text)
{
    // Stored before the event so that a handler calling LastError sees this failure. A later
    // success does not clear them.
    m_lastError = code;
    m_lastErrorString = text;
    Event_Error(methodName, code, text);
}

// Checks the address and builds the request. Each refusal has already raised Event_Error when it
// returns with ok false, so callers just stop.
Client::Prepared Client::prepare(const Message &message, const std::string &server)
{
    Prepared prepared;
    if (server.empty()) {
        IssueError(message.MethodName, kNotSent, "No service address is set");
        return prepared;
    }
    QUrl url(QString::fromStdString(server), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        IssueError(message.MethodName, kNotSent, "The service address is not an http or https address");
        return prepared;
    }
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host())) {
        IssueError(message.MethodName, kNotSent, "Plain HTTP is refused for a server on another computer");
        return prepared;
    }
    std::string agent = Event_UserAgent();
    if (agent.empty())
        agent = DefaultUserAgent();
    // Serialize can throw on a value it cannot write. It runs before the members below change, so
    // a refused call leaves m_secure and m_lastMessage as they were.
    try {
        prepared.request.body = QByteArray::fromStdString(message.Serialize());
    } catch (const TypeError &e) {
        IssueError(message.MethodName, kNotSent, std::string("The request could not be written: ") + e.what());
        return prepared;
    }
    m_lastMessage = message;
    // Must be set before RPCPort is asked below: an https address without a port gets 443, or 8443
    // if SetRPCPort(8443) was called.
    m_secure = text::startsWithIgnoreCase(server, "https");
    url.setScheme(scheme);
    if (url.port() == -1)
        url.setPort(RPCPort());
    prepared.request.url = url;
    prepared.request.userAgent = QByteArray::fromStdString(agent);
    prepared.request.extraCaCertificates = m_extraCa;
    prepared.ok = true;
    return prepared;
}

void Client::SendMessage(const Message &message)
{
    if (!m_exchange) {
        start(Pending{message, RPCServer});
        return;
    }
    // The new call is added first and the oldest waiting one gives way: with maxQueued = 100, the
    // 101st waiting call pushes out the front one, which is reported as kDropped.
    m_queue.push_back(Pending{message, RPCServer});
    if (m_queue.size() > m_limits.maxQueued) {
        const std::string dropped = m_queue.front().message.MethodName;
        m_queue.pop_front();
        IssueError(dropped, kDropped,
                   "Not sent: more than " + std::to_string(m_limits.maxQueued) + " calls were waiting");
    }
}

// A call put back in the queue comes through here again, so it is prepared anew and
// Event_SendBegin is raised for it a second time.
void Client::start(Pending pending)
{
    Prepared prepared = prepare(pending.message, pending.server);
    if (!prepared.ok)
        return;
    if (Event_SendBegin(pending.message))
        return;
    if (m_exchange) {
        // The handler started a call of its own; this one waits its turn at the front.
        m_queue.push_front(std::move(pending));
        return;
    }
    const QUrl origin = prepared.request.url;
    post(std::move(pending.message), std::move(prepared.request), origin, 0);
}

void Client::post(Message message, HttpRequest request, QUrl origin, int redirects)
{
    auto exchange = std::make_unique<Exchange>();
    exchange->message = std::move(message);
    exchange->request = std::move(request);
    exchange->origin = std::move(origin);
    exchange->redirects = redirects;
    Exchange *raw = exchange.get();
    // Moving the unique_ptr leaves the Exchange where it is, so raw stays valid for the request
    // argument and for the progress handlers while this exchange is current.
    m_exchange = std::move(exchange);
    raw->post = std::make_unique<HttpPost>(
        *m_network, raw->request,
        HttpLimits{m_limits.asyncNoProgress, m_limits.asyncTotal, static_cast<qint64>(kMaxReplyBytes)},
        [this](HttpResult result) { finished(std::move(result)); },
        [this, raw](qint64 done, qint64 total) {
            ui::guard([&] { Event_SendProgress(raw->message, double(done), double(total)); });
        },
        [this, raw](qint64 done, qint64 total) {
            ui::guard([&] { Event_ReceiveProgress(raw->message, double(done), double(total)); });
        });
}

void Client::finished(HttpResult result)
{
    // Emptying m_exchange first makes Busy false during the events and leaves room for post to
    // store a redirect's exchange. The local pointer keeps message alive until the end.
    std::unique_ptr<Exchange> exchange = std::move(m_exchange);
    // We are inside the HttpPost's own handler: let Qt delete it once that returns.
    exchange->post.release()->deleteLater();
    const Message &message = exchange->message;
    QPointer<Client> alive(this);
    ui::guard([&] {
        switch (result.kind) {
        case HttpResult::Kind::Response:
            Event_SendComplete(message);
            if (result.status == 200) {
                processResponse(message, result.body, true);
            } else if (result.status == 301 || result.status == 302) {
                const std::string httpError =
                    "Connection did not complete due to HTTP error #" + std::to_string(result.status);
                if (result.location.isEmpty()) {
                    IssueError(message.MethodName, kHttpError, httpError);
                    // Leaves only the lambda; pump below still runs, so a refused redirect does
                    // not hold up the queue.
                    return;
                }
                const QUrl target = exchange->request.url.resolved(QUrl(QString::fromUtf8(result.location)));
                if (target.scheme().compare(exchange->origin.scheme(), Qt::CaseInsensitive) != 0 ||
                    target.host().compare(exchange->origin.host(), Qt::CaseInsensitive) != 0) {
                    IssueError(message.MethodName, kHttpError, httpError + ": redirect to another server refused");
                    return;
                }
                // The count starts at 0, so with maxRedirects = 5 five redirects are followed and
                // the sixth is an error.
                if (exchange->redirects >= m_limits.maxRedirects) {
                    IssueError(message.MethodName, kHttpError, httpError + ": too many redirects");
                    return;
                }
                // The copy keeps the body, user agent and certificates, so the same call is sent
                // again to the new address. Event_SendBegin is not raised for it, but
                // Event_SendComplete is raised for each hop's response.
                HttpRequest request = exchange->request;
                request.url = target;
                post(message, std::move(request), exchange->origin, exchange->redirects + 1);
            } else {
                IssueError(message.MethodName, kHttpError,
                           "Connection did not complete due to HTTP error #" + std::to_string(result.status));
            }
            break;
        case HttpResult::Kind::ConnectionFailed:
            issueConnectionError(message, result);
            break;
        case HttpResult::Kind::TimedOut:
            IssueError(message.MethodName, kNoProgress,
                       "No answer from the server for " + seconds(m_limits.asyncNoProgress) + " seconds");
            break;
        case HttpResult::Kind::TooSlow:
            IssueError(message.MethodName, kTooSlow,
                       "The server took longer than " + seconds(m_limits.asyncTotal) + " seconds to answer");
            break;
        case HttpResult::Kind::TooLarge:
            IssueError(message.MethodName, kBadReply,
                       "The reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes");
            break;
        }
    });
    // A handler may have deleted this client, and the QPointer is null then. After a followed
    // redirect m_exchange is filled again and pump does nothing.
    if (alive)
        pump();
}

// Folds Qt's network errors into the client's own codes. Errors not listed keep their Qt number in
// the text, so UnknownNetworkError reads as "#99".
void Client::issueConnectionError(const Message &message, const HttpResult &result)
{
    switch (result.error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
        IssueError(message.MethodName, kServerNotFound, "Could not find server at specified location");
        break;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionClosedError:
        IssueError(message.MethodName, kConnectionLost, "Server connection has been lost");
        break;
    case QNetworkReply::SslHandshakeFailedError:
        IssueError(message.MethodName, kSocketError,
                   "Secure connection could not be established: " + result.errorString.toStdString());
        break;
    default:
        IssueError(message.MethodName, kSocketError, "Unknown socket error #" + std::to_string(int(result.error)));
        break;
    }
}

void Client::pump()
{
    // A loop, because start can return without posting when prepare refuses the call or the
    // subclass takes it. With three calls waiting and a bad address in the first, that one is
    // reported, the second is posted and the third stays. Each call is popped before start, which
    // may itself change the queue.
    while (!m_exchange && !m_queue.empty()) {
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        start(std::move(next));
    }
}

// Failures raise Event_Error for both kinds of call and return a default Value. With raiseResponse
// false a result is only returned, so a blocking caller gets no Event_ResponseReceived.
Value Client::processResponse(const Message &message, const QByteArray &body, bool raiseResponse)
{
    Response response = ReadResponse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    switch (response.kind) {
    case Response::Kind::Result:
        if (raiseResponse)
            Event_ResponseReceived(message.MethodName, response.value);
        return response.value;
    case Response::Kind::Fault:
        IssueError(message.MethodName, response.faultCode, response.faultString);
        break;
    case Response::Kind::Empty:
        IssueError(message.MethodName, kEmptyReply, {});
        break;
    case Response::Kind::Malformed:
        IssueError(message.MethodName, kBadReply, response.problem);
        break;
    }
    return {};
}

// Can run while an asynchronous exchange is under way, and raises neither Event_SendBegin nor
// Event_SendComplete.
Value Client::SendSynchronousMessage(const Message &message)
{
    Prepared prepared = prepare(message, RPCServer);
    if (!prepared.ok)
        return {};
    const HttpResult result = HttpPost::postAndWait(
        prepared.request, HttpLimits{m_limits.syncNoProgress, m_limits.syncTotal, static_cast<qint64>(kMaxReplyBytes)});
    // Handled apart from the other failures, which are passed on as an empty body and so end as
    // kEmptyReply; an oversized reply gives kBadReply, as it does in finished.
    if (result.kind == HttpResult::Kind::TooLarge) {
        IssueError(message.MethodName, kBadReply,
                   "The reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes");
        return {};
    }
    // A blocking call reads whatever body arrived; no answer at all reads as an empty one.
    return processResponse(message, result.kind == HttpResult::Kind::Response ? result.body : QByteArray(), false);
}

} // namespace XMLRPC
