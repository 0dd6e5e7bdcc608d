/*
 * Drives the XML-RPC client over real connections to two Python peers: one decodes the calls and
 * logs them, the other sends back raw replies chosen by the URL. A recording client collects the
 * events, and the fixture's call helper sends a message and waits for its single outcome. An
 * asynchronous send ends in an event, while a blocking one hands its answer back as the return
 * value. Limits, ports and certificates are set on the client before the send they are meant to
 * govern.
 */
#include "VendorTestSupport.h"

#include "peers/PeerProcess.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

using namespace XMLRPC;
using vendortest::RecordingClient;

namespace {

class XmlRpcClientTest : public ::testing::Test {
protected:
    support::TempDir dir;
    std::filesystem::path log = dir / "calls.jsonl";

    // The peer runs as long as the returned pointer is held, so a test has to keep it until its
    // last call is done.
    std::unique_ptr<peers::PeerProcess> startService(QStringList extra = {})
    {
        extra.prepend(QString::fromStdString(log.string()));
        extra.prepend("--log");
        return std::make_unique<peers::PeerProcess>("xmlrpc_peer.py", extra);
    }

    // Sends and waits for the one outcome the call must end in.
    static vendortest::Outcome call(RecordingClient &client, const std::string &url, const Message &message)
    {
        // An outcome left from an earlier call would end the wait at once. The counters are not
        // reset, so sendCompletes adds up over several calls with one client.
        client.outcomes.clear();
        client.RPCServer = url;
        client.SendMessage(message);
        EXPECT_TRUE(support::waitUntil([&] { return !client.outcomes.empty(); }, std::chrono::seconds(20)));
        EXPECT_FALSE(client.Busy());
        EXPECT_EQ(client.outcomes.size(), 1u);
        // After a timeout there is nothing to return, so a default Outcome, whose ok is false,
        // stands in for reading an empty vector.
        return client.outcomes.empty() ? vendortest::Outcome{} : client.outcomes.front();
    }

    static std::string rawUrl(const peers::PeerProcess &raw, const std::string &pathAndQuery)
    {
        return raw.url(pathAndQuery);
    }

    static std::string rawReply(const peers::PeerProcess &raw, const std::string &body, int status = 200)
    {
        // The URL-safe alphabet uses - and _ instead of + and /, and a + in a query could be read
        // as a space.
        const QByteArray b64 = QByteArray::fromStdString(body).toBase64(QByteArray::Base64UrlEncoding);
        return raw.url("/raw?status=" + std::to_string(status) + "&b64=" + b64.toStdString());
    }
};

Struct sampleStruct()
{
    Struct s;
    // Brings together the characters that XML must escape and a two-byte UTF-8 character; the
    // nested array below adds a second level.
    s.set("name", "a<b>&c \xc3\xa9");
    s.set("count", 3);
    s.set("nested", Array{Value(1.25), Value(false)});
    return s;
}

} // namespace

// Our request through Python's decoder and its reply through ours: every kind comes back as
// it was sent.
TEST_F(XmlRpcClientTest, EchoRoundTripsEveryKindThroughPython)
{
    auto service = startService();
    RecordingClient client;
    Message m("Echo");
    m.AddParam(0);
    // The lowest 32-bit integer, written as a subtraction because 2147483648 does not fit an int
    // and its negation would have a wider type.
    m.AddParam(-2147483647 - 1);
    // 0.1 has no exact binary form, so it comes back equal only when enough digits were written.
    m.AddParam(0.1);
    m.AddParam(-4096.0);
    m.AddParam(true);
    m.AddParam("line one\nline two");
    m.AddParam(DateTime{2011, 3, 5, 9, 5, 7});
    // The explicit length keeps all three bytes; without it the leading zero byte would end the
    // string at once.
    m.AddParam_Binary(std::string("\x00\x01\xff", 3));
    m.AddParam(sampleStruct());
    m.AddParam(Array{});

    const auto outcome = call(client, service->url(), m);
    ASSERT_TRUE(outcome.ok) << outcome.code << " " << outcome.text;
    const Array expected{Value(0),
                         Value(-2147483647 - 1),
                         Value(0.1),
                         Value(-4096.0),
                         Value(true),
                         Value("line one\nline two"),
                         Value(DateTime{2011, 3, 5, 9, 5, 7}),
                         Value(std::string("\x00\x01\xff", 3)),
                         Value(sampleStruct()),
                         Value(Array{})};
    // Echo answers with an array of its parameters, so the reply can be compared with the list
    // index by index.
    ASSERT_TRUE(outcome.value.is<Array>());
    const Array &got = outcome.value.as<Array>();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(got[i] == expected[i]);
    }
    EXPECT_EQ(client.sendCompletes, 1);
}

TEST_F(XmlRpcClientTest, FaultCarriesTheServicesCodeAndText)
{
    auto service = startService();
    RecordingClient client;
    // LogMessage takes more than one parameter, so Python raises a TypeError when it calls the
    // method and returns it as a fault.
    Message wrongCount("LogMessage");
    wrongCount.AddParam_String("only one");
    const auto outcome = call(client, service->url(), wrongCount);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.method, "LogMessage");
    EXPECT_EQ(outcome.code, 1); // Python's code for an exception in the method
    EXPECT_NE(outcome.text.find("TypeError"), std::string::npos) << outcome.text;
    // The client also keeps the last failure, so code and text can still be asked for after the
    // event.
    EXPECT_EQ(client.LastError(), 1);
    EXPECT_EQ(client.LastErrorString(), outcome.text);
}

// Broken and hostile replies: each call ends in exactly one Error with the code for it.
TEST_F(XmlRpcClientTest, BrokenRepliesEndInOneError)
{
    peers::PeerProcess raw("raw_http_peer.py");
    // Stops inside an open value, so a case can put in its own content and has to close the
    // elements itself.
    const std::string methodResponse = "<methodResponse><params><param><value>";
    const struct {
        std::string url;
        std::int32_t code;
        std::string text; // expected text, or "*" for any
        // Expected number of SendComplete events. It is 0 when an oversized reply is given up on
        // the way or nothing connects, and 1 for a single answered exchange. The loop gives 6: the
        // first request and five followed redirects, after which the client stops.
        int sendCompletes;
    } cases[] = {
        {rawReply(raw, "gone", 404), kHttpError, "Connection did not complete due to HTTP error #404", 1},
        {rawReply(raw, "", 500), kHttpError, "Connection did not complete due to HTTP error #500", 1},
        {rawReply(raw, ""), kEmptyReply, "", 1},
        {rawReply(raw, "this is not xml"), kBadReply, "", 1},
        {rawReply(raw, "<html><body>hi</body></html>"), kBadReply, "", 1},
        {rawReply(raw, "<!DOCTYPE x [<!ENTITY e "
                       "'boom'>]><methodResponse><params><param><value>&e;</value></param></params></methodResponse>"),
         kBadReply, "*", 1},
        {rawReply(raw, methodResponse + "<nil/></value></param></params></methodResponse>"), kBadReply, "*", 1},
        {rawUrl(raw, "/big?bytes=2000000"), kBadReply, "*", 0},
        {rawUrl(raw, "/redirect"), kHttpError, "Connection did not complete due to HTTP error #302", 1},
        {rawUrl(raw, "/redirect?status=307&location=/agent"), kHttpError,
         "Connection did not complete due to HTTP error #307", 1},
        {rawUrl(raw, "/loop"), kHttpError, "*", 6},
        {"http://127.0.0.1:" + std::to_string(peers::closedPort()) + "/RPC2", kServerNotFound,
         "Could not find server at specified location", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        // A new client per case starts the counter at 0, which call would not do.
        RecordingClient client;
        const auto outcome = call(client, c.url, Message("Anything"));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.method, "Anything");
        EXPECT_EQ(outcome.code, c.code);
        if (c.text != "*") {
            EXPECT_EQ(outcome.text, c.text);
        }
        EXPECT_EQ(client.sendCompletes, c.sendCompletes);
    }
}

TEST_F(XmlRpcClientTest, RedirectIsFollowedOnlyOnTheSameHost)
{
    auto service = startService();
    peers::PeerProcess raw("raw_http_peer.py");
    // The target is percent-encoded so that its own colon and slashes stay inside the location
    // parameter.
    const auto to = [](const std::string &target) {
        return "/redirect?location=" + QUrl::toPercentEncoding(QString::fromStdString(target)).toStdString();
    };
    RecordingClient client;
    Message m("Echo");
    m.AddParam("hi");

    // Same scheme and host, another port: followed, and the same body reaches the service.
    auto outcome = call(client, raw.url(to(service->url())), m);
    ASSERT_TRUE(outcome.ok) << outcome.text;
    EXPECT_TRUE(outcome.value == Value(Array{Value("hi")}));
    // One for the redirect reply and one for the call at its new address.
    EXPECT_EQ(client.sendCompletes, 2);

    // "localhost" is another host name: refused, and nothing more reaches the service.
    const std::string otherHost = "http://localhost:" + std::to_string(service->port()) + "/RPC2";
    outcome = call(client, raw.url(to(otherHost)), m);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, kHttpError);
    // Still the one call from the first half, although this address leads to the same service and
    // port.
    EXPECT_EQ(vendortest::readCallLog(log).size(), 1u);
}

// Refused before anything is sent, and reported before SendMessage returns.
TEST_F(XmlRpcClientTest, UnsafeOrEmptyAddressAndUnwritableRequestEndAtOnce)
{
    Message unwritable("Bad");
    // NaN has no written form in an XML-RPC double, so this message cannot be turned into a
    // request.
    unwritable.AddParam_Double(std::nan(""));
    // The first four cases fail on the address: none at all, plain HTTP to a host that is not
    // loopback, a scheme that is neither HTTP nor HTTPS, and text that is no URL. The fifth has a
    // usable address and fails on its message.
    const struct {
        std::string url;
        Message message;
    } cases[] = {
        {"", Message("Ping")},
        {"http://192.0.2.1/RPC2", Message("Ping")},
        {"ftp://127.0.0.1/RPC2", Message("Ping")},
        {"not a url", Message("Ping")},
        {"http://127.0.0.1:1/RPC2", unwritable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        RecordingClient client;
        client.RPCServer = c.url;
        client.SendMessage(c.message);
        ASSERT_EQ(client.outcomes.size(), 1u);
        EXPECT_EQ(client.outcomes[0].code, kNotSent);
        EXPECT_EQ(client.outcomes[0].method, c.message.MethodName);
        EXPECT_FALSE(client.Busy());
        EXPECT_EQ(client.sendBegins, 0);
    }
}

TEST_F(XmlRpcClientTest, CallsSentMeanwhileWaitInOrderAndOverflowDropsTheOldest)
{
    auto service = startService();
    peers::PeerProcess raw("raw_http_peer.py");
    RecordingClient client;
    Client::Limits limits;
    // Room for three waiting calls, with the one in flight not counted. Echo, Lost1 and Lost2 fill
    // it; Kept1 then pushes out Echo and Kept2 pushes out Lost1, so Lost2, Kept1 and Kept2 remain.
    limits.maxQueued = 3;
    // Long enough for a busy machine's Python to answer the calls that follow.
    limits.asyncNoProgress = std::chrono::seconds(3);
    client.SetLimits(limits);

    // This address gives no answer, which keeps the first call in flight while the others are
    // sent.
    client.RPCServer = raw.url("/silent");
    client.SendMessage(Message("Stuck"));
    client.RPCServer = service->url(); // queued calls keep the address they were sent with
    for (const char *name : {"Echo", "Lost1", "Lost2", "Kept1", "Kept2"}) {
        Message m(name);
        m.AddParam(std::string(name));
        client.SendMessage(m);
    }
    EXPECT_EQ(client.QueuedCount(), 3u);
    // Six sends give six outcomes, because a dropped call is reported as well.
    ASSERT_TRUE(support::waitUntil([&] { return client.outcomes.size() == 6; }, std::chrono::seconds(20)));
    std::vector<std::pair<std::string, std::int32_t>> got;
    // Success is recorded as 0, which keeps it apart from Python's fault code 1.
    for (const auto &o : client.outcomes)
        got.emplace_back(o.method, o.ok ? 0 : o.code);
    // Dropped at once, then the stuck call times out, then the queue runs in order; the
    // service knows only "Echo", so the others come back as its faults.
    const std::vector<std::pair<std::string, std::int32_t>> expected{
        {"Echo", kDropped}, {"Lost1", kDropped}, {"Stuck", kNoProgress}, {"Lost2", 1}, {"Kept1", 1}, {"Kept2", 1}};
    EXPECT_EQ(got, expected);
    const auto calls = vendortest::readCallLog(log);
    // Echo and Lost1 were dropped before they were sent and Stuck went to the other peer, so three
    // calls reach the service.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "Lost2");
    EXPECT_EQ(calls[2].method, "Kept2");
}

TEST_F(XmlRpcClientTest, BlockingCallReturnsAfterTheNoProgressLimit)
{
    peers::PeerProcess raw("raw_http_peer.py");
    RecordingClient client;
    Client::Limits limits;
    limits.syncNoProgress = std::chrono::milliseconds(300);
    client.SetLimits(limits);
    client.RPCServer = raw.url("/silent");
    const Value result = client.SendSynchronousMessage(Message("Quit"));
    EXPECT_TRUE(result.isNil());
    ASSERT_EQ(client.outcomes.size(), 1u);
    // The same silence ends an asynchronous call in kNoProgress; a blocking one returns nil and
    // reports an empty reply.
    EXPECT_EQ(client.outcomes[0].code, kEmptyReply);
    // A blocking send does not raise the SendBegin event.
    EXPECT_EQ(client.sendBegins, 0);

    auto service = startService();
    // Back to the default limits, since 300 ms could be too short for Python to answer.
    client.SetLimits(Client::Limits{});
    client.RPCServer = service->url();
    Message m("Echo");
    m.AddParam(7);
    EXPECT_TRUE(client.SendSynchronousMessage(m) == Value(Array{Value(7)}));
    EXPECT_EQ(client.outcomes.size(), 1u); // a blocking answer raises no ResponseReceived
}

// A service that sends a byte every 100 ms never trips the no-progress limit; the total limit
// ends the exchange all the same (a dribbling service once held the quit for over 75 s).
TEST_F(XmlRpcClientTest, EveryExchangeEndsAtItsTotalLimit)
{
    peers::PeerProcess raw("raw_http_peer.py");
    RecordingClient client;
    Client::Limits limits;
    // Set well above the total limit, so that the total is what ends the exchange: with a byte
    // each 100 ms, 5 s without progress never pass.
    limits.asyncNoProgress = limits.syncNoProgress = std::chrono::seconds(5);
    // At one byte per 100 ms about fifteen bytes arrive before this limit cuts the exchange off.
    limits.asyncTotal = limits.syncTotal = std::chrono::milliseconds(1500);
    client.SetLimits(limits);

    const auto outcome = call(client, raw.url("/dribble?ms=100"), Message("Report"));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, kTooSlow);

    // The outcome of the asynchronous half has to go, because SendSynchronousMessage is called
    // directly and the count below expects one.
    client.outcomes.clear();
    client.RPCServer = raw.url("/dribble?ms=100");
    const Value result = client.SendSynchronousMessage(Message("ProgramCloseHVX"));
    EXPECT_TRUE(result.isNil());
    ASSERT_EQ(client.outcomes.size(), 1u);
    EXPECT_EQ(client.outcomes[0].code, kEmptyReply); // what arrived in time counts; nothing did
}

TEST_F(XmlRpcClientTest, DefaultUserAgentNamesFrameworkPlatformAndVersion)
{
    peers::PeerProcess raw("raw_http_peer.py");
    RecordingClient client;
    // The peer puts the User-Agent header it received into its reply, so the answer shows what
    // went over the wire.
    const auto outcome = call(client, raw.url("/agent"), Message("Agent"));
    ASSERT_TRUE(outcome.ok);
    const std::string agent = outcome.value.toText();
    // rfind with position 0 can match at the start alone, so this checks the prefix.
    EXPECT_EQ(agent.rfind("Halvesta Software XML-RPC Client 2.0 (Qt ", 0), 0u) << agent;
    EXPECT_NE(agent.find("; Linux; "), std::string::npos) << agent;
    EXPECT_EQ(agent.back(), ')');
}

TEST_F(XmlRpcClientTest, PortComesFromTheUrlElseRpcPortElseTheScheme)
{
    auto service = startService();
    RecordingClient client;
    // 80 is the port of plain HTTP, used while neither SetRPCPort nor an address has said
    // otherwise.
    EXPECT_EQ(client.RPCPort(), 80);
    client.SetRPCPort(service->port());
    // This URL names no port, so the call reaches the service only through the port set above.
    auto outcome = call(client, "http://127.0.0.1/RPC2", Message("Echo"));
    EXPECT_TRUE(outcome.ok) << outcome.text;

    // A closed port as the fallback shows that the URL's own port wins: had the fallback been
    // used, the call would fail.
    client.SetRPCPort(peers::closedPort());
    outcome = call(client, service->url(), Message("Echo"));
    EXPECT_TRUE(outcome.ok) << outcome.text;

    // 0 means that no port is set, so RPCPort falls back to the scheme: 443 for HTTPS, in capitals
    // too. The port written in the URL does not change what it returns.
    client.SetRPCPort(0);
    client.RPCServer = "HTTPS://127.0.0.1:" + std::to_string(service->port()) + "/RPC2";
    // The peer speaks plain HTTP here, so no answer to a TLS call can come and none is waited for;
    // the check is about the port.
    client.SendMessage(Message("Echo"));
    EXPECT_EQ(client.RPCPort(), 443);
}

// "HTTPS" in capitals is TLS; the peer's certificate is trusted only when the test says so,
// and an untrusted one is never let through.
TEST_F(XmlRpcClientTest, HttpsInCapitalsUsesTlsAndChecksTheCertificate)
{
    const auto cert = dir / "cert.pem", key = dir / "key.pem";
    vendortest::makeTestCertificate(cert, key);
    auto service = startService({"--tls", QString::fromStdString(cert.string()), QString::fromStdString(key.string())});
    const std::string url = "HTTPS://127.0.0.1:" + std::to_string(service->port()) + "/RPC2";
    Message m("Echo");
    m.AddParam("secret");

    // This client has not been given the self-signed certificate, so the handshake has to fail
    // before the request is sent. The empty log below confirms that the message did not get
    // through.
    RecordingClient untrusting;
    auto outcome = call(untrusting, url, m);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, kSocketError) << outcome.text;
    EXPECT_TRUE(vendortest::readCallLog(log).empty());

    RecordingClient trusting;
    // A self-signed certificate is its own issuer, so handing over this one is enough for the
    // chain to be accepted.
    trusting.SetTrustedCertificates(QSslCertificate::fromPath(QString::fromStdString(cert.string())));
    outcome = call(trusting, url, m);
    ASSERT_TRUE(outcome.ok) << outcome.code << " " << outcome.text;
    EXPECT_TRUE(outcome.value == Value(Array{Value("secret")}));
    EXPECT_EQ(vendortest::readCallLog(log).size(), 1u);

    // Plain HTTP to the TLS port does not get through either.
    outcome = call(trusting, service->url(), m);
    EXPECT_FALSE(outcome.ok);
}
