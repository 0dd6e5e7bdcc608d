/*
 * Runs the logging client against a Python XML-RPC peer process and judges it by the calls the
 * peer logged and the callbacks raised. The fixture fixes the computer's values, starts the peer
 * and installs settings that point at it, so startService has to come before the first send.
 * LogMessage returns before its answer arrives, so the tests wait on the log or on a callback
 * before they check. Whether the computer report was made is kept in process-wide preferences,
 * which are reset before and after a test.
 */
#include "VendorTestSupport.h"

#include "service/client/ComputerInformation.h"
#include "service/client/HalvestaLogger.h"
#include "service/client/HalvestaXMLRPCMessage.h"
#include "service/client/VendorSettings.h"

#include "core/HVXPrefs.h"
#include "peers/PeerProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <thread>

using namespace service;
using vendortest::LoggedCall;

namespace {

struct Failure {
    std::string method;
    std::int32_t code;
    std::string message;
    // Lets a whole failure be compared in one EXPECT_EQ: method, code and text must match
    // together.
    friend bool operator==(const Failure &, const Failure &) = default;
};

// An update-style client: its own call, and the report not required in front of it.
class UpdateClient : public HalvestaXMLRPC {
public:
    void Ask()
    {
        HalvestaXMLRPCMessage m("ReturnUpdateInformation");
        m.AddParam_String(VendorSettings::Current().ProgramID);
        // The address has to be set before SendMessage, because a call goes to the address that
        // was current when it was sent.
        RPCServer = VendorSettings::Current().ServerUrl;
        SendMessage(m);
    }
};

class HalvestaLoggerTest : public ::testing::Test {
protected:
    support::TempDir dir;
    // Built from dir, so dir has to be declared first. Members are destroyed in reverse order, so
    // the peer held by service goes before the directory it logs into.
    std::filesystem::path log = dir / "calls.jsonl";
    std::unique_ptr<peers::PeerProcess> service;
    std::vector<Failure> failures;
    const std::string vendorKey = "vendor-key-123";

    void SetUp() override
    {
        core::HVXPrefs::ResetForTests();
        // Fixed values let the report's parameters be compared exactly: the 4 comes back as
        // parameter 6 and the 4096.0 as parameter 7.
        ComputerInformation::OverrideForTests(ComputerInformation{"Linux", "12", "Test CPU", 4, 4096.0});
    }

    void TearDown() override
    {
        // nullopt takes the fixed values away again, so they do not leak into other tests of the
        // same process.
        ComputerInformation::OverrideForTests(std::nullopt);
        VendorSettings::Uninstall();
        core::HVXPrefs::ResetForTests();
    }

    void startService(QStringList extra = {})
    {
        // The path goes in first and the switch before it, so {"--report-fault"} becomes --log,
        // the path, --report-fault.
        extra.prepend(QString::fromStdString(log.string()));
        extra.prepend("--log");
        service = std::make_unique<peers::PeerProcess>("xmlrpc_peer.py", extra);
        VendorSettings settings;
        // The address comes from the running peer, so the settings can be installed only after it
        // has been started.
        settings.ServerUrl = service->url();
        settings.CompanyKey = vendorKey;
        VendorSettings::Install(settings);
    }

    template <typename Client> void recordFailures(Client &client)
    {
        // The callback captures the fixture, so the client must not outlive it. A client local to
        // a test body meets this.
        client.OnError = [this](const std::string &m, std::int32_t c, const std::string &t) {
            failures.push_back({m, c, t});
        };
    }

    // Polls the log for up to 30 seconds and returns what is there by then. A timeout records a
    // failure without stopping the test, and more than count calls may come back.
    std::vector<LoggedCall> waitForCalls(std::size_t count)
    {
        EXPECT_TRUE(
            support::waitUntil([&] { return vendortest::readCallLog(log).size() >= count; }, std::chrono::seconds(30)));
        return vendortest::readCallLog(log);
    }

    static std::vector<std::string> methods(const std::vector<LoggedCall> &calls)
    {
        std::vector<std::string> names;
        for (const auto &c : calls)
            names.push_back(c.method);
        return names;
    }
};

} // namespace

// The first report of a run puts the computer report on the wire first; the peer's own
// parameter counts and type checks accept both.
TEST_F(HalvestaLoggerTest, FirstReportOfTheRunSendsTheComputerReportThenTheCall)
{
    startService();
    HalvestaLogger logger;
    recordFailures(logger);
    int answered = 0;
    logger.OnLogMessage = [&] { ++answered; };
    logger.LogMessage("StartBasicCopyToiTunes", "");

    const auto calls = waitForCalls(2);
    // The peer can log a call before its answer has been handled here, so the answer is waited for
    // separately.
    ASSERT_TRUE(support::waitUntil([&] { return answered == 1; }));
    // An ASSERT, since the indexing of calls below needs both entries to be there.
    ASSERT_EQ(methods(calls), (std::vector<std::string>{"CreateComputerInformation", "LogMessage"}));
    const LoggedCall &report = calls[0];
    ASSERT_EQ(report.params.size(), 8);
    // The peer logs a type beside the value, so a processor count sent as a double would be
    // noticed here.
    const char *types[] = {"string", "string", "string", "string", "string", "string", "int", "double"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(report.type(i), types[i]) << i;
    EXPECT_EQ(report.text(0), "");
    EXPECT_EQ(report.text(1), vendorKey);
    EXPECT_EQ(report.text(2), MachineIdentifier());
    EXPECT_EQ(report.text(3), "Linux");
    EXPECT_EQ(report.text(4), "12");
    EXPECT_EQ(report.text(5), "Test CPU");
    EXPECT_EQ(report.value(6).toInt(), 4);
    EXPECT_EQ(report.value(7).toDouble(), 4096.0);

    const LoggedCall &call = calls[1];
    ASSERT_EQ(call.params.size(), 6);
    EXPECT_EQ(call.text(1), vendorKey);
    EXPECT_EQ(call.text(2), MachineIdentifier());
    EXPECT_EQ(call.text(3), "KVTRX10.2.0.1");
    EXPECT_EQ(call.text(4), "StartBasicCopyToiTunes");
    EXPECT_EQ(call.text(5), "");
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(core::HVXPrefs::IsComputerInformationCreated());

    // A second client after the report was answered sends its call alone.
    HalvestaLogger second;
    second.LogMessage("FinishedCopying", "Copied 3 files");
    EXPECT_EQ(methods(waitForCalls(3)).back(), "LogMessage");
    // Three in total: the report, the first LogMessage and this one. A repeated report would make
    // it four.
    EXPECT_EQ(vendortest::readCallLog(log).size(), 3u);
}

// Reports given in quick succession all arrive, in order, also from worker threads.
TEST_F(HalvestaLoggerTest, TenReportsInARowArriveAsTenCallsInOrder)
{
    // A report that is answered late leaves time for the log calls to pile up behind it.
    startService({"--report-delay", "0.2"});
    HalvestaLogger logger;
    recordFailures(logger);
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            logger.LogMessage("iPodFileExporter.PerformTracksCopyError", "worker " + std::to_string(i));
    });
    // The worker has finished before the GUI thread makes its first call, yet its calls arrive
    // last: join does not run the event loop that has to deliver them.
    worker.join();
    for (int i = 0; i < 5; ++i)
        logger.LogMessage("iPodFileExporter.PerformTracksCopyError", "gui " + std::to_string(i));

    const auto calls = waitForCalls(11);
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls[0].method, "CreateComputerInformation");
    std::vector<std::string> details;
    // Starts at 1 to skip the report and takes parameter 5, the detail text, which tells the ten
    // calls apart.
    for (std::size_t i = 1; i < calls.size(); ++i)
        details.push_back(calls[i].text(5));
    // The GUI thread's own calls go out at once; the workers' follow as the loop delivers them.
    const std::vector<std::string> expected{"gui 0",    "gui 1",    "gui 2",    "gui 3",    "gui 4",
                                            "worker 0", "worker 1", "worker 2", "worker 3", "worker 4"};
    EXPECT_EQ(details, expected);
    EXPECT_TRUE(failures.empty());
}

// A call held behind a required report is dropped when that report ends in a fault. Two failures
// follow in a fixed order, the report's own and then one for the held call, and the flag stays
// false.
TEST_F(HalvestaLoggerTest, FailedReportWhenRequiredFailsTheHeldCallVisibly)
{
    startService({"--report-fault"});
    HalvestaLogger logger;
    recordFailures(logger);
    logger.LogMessage("First", "");
    ASSERT_TRUE(support::waitUntil([&] { return failures.size() == 2; }));
    EXPECT_EQ(failures[0], (Failure{"CreateComputerInformation", 7, "report refused"}));
    EXPECT_EQ(failures[1].method, "LogMessage");
    EXPECT_EQ(failures[1].code, XMLRPC::kDropped);
    EXPECT_EQ(methods(vendortest::readCallLog(log)), (std::vector<std::string>{"CreateComputerInformation"}));
    EXPECT_FALSE(core::HVXPrefs::IsComputerInformationCreated());

    // The same client's next call goes out at once, without another report.
    logger.LogMessage("Second", "");
    const auto calls = waitForCalls(2);
    // "First" does not turn up later: a dropped call is gone, not postponed.
    EXPECT_EQ(methods(calls), (std::vector<std::string>{"CreateComputerInformation", "LogMessage"}));
    EXPECT_EQ(calls.back().text(4), "Second");
}

TEST_F(HalvestaLoggerTest, FailedReportWhenNotRequiredStillSendsTheCall)
{
    startService({"--report-fault"});
    UpdateClient update;
    // Has to be cleared before the call, since it decides what a failed report does to the call
    // held behind it.
    update.IsCreateComputerInformationRequired = false;
    recordFailures(update);
    std::vector<XMLRPC::Value> answers;
    update.OnResponseReceived = [&](const std::string &method, const XMLRPC::Value &v) {
        EXPECT_EQ(method, "ReturnUpdateInformation");
        answers.push_back(v);
    };
    update.Ask();
    ASSERT_TRUE(support::waitUntil([&] { return answers.size() == 1; }));
    // The refused report is passed over in silence here, whereas a client that requires it gets
    // two failures.
    EXPECT_TRUE(failures.empty());
    ASSERT_TRUE(answers[0].is<XMLRPC::Struct>());
    EXPECT_EQ(answers[0].as<XMLRPC::Struct>().find("FreeVersion")->toText(), "10.3");
    EXPECT_EQ(answers[0].as<XMLRPC::Struct>().find("PaidForceUpdate")->toBoolean(), true);

    // The flag stayed false, so a fresh client starts a report again.
    HalvestaLogger logger;
    logger.LogMessage("Next", "");
    // The refused report, the update call and a new report make three. "Next" is not among them,
    // because this logger keeps the default, which requires the report.
    EXPECT_EQ(methods(waitForCalls(3)),
              (std::vector<std::string>{"CreateComputerInformation", "ReturnUpdateInformation",
                                        "CreateComputerInformation"}));
}

// The blocking call goes out alone: it neither waits for a report nor starts one, so the flag
// stays false. Its answer does not raise OnLogMessage either.
TEST_F(HalvestaLoggerTest, BlockingReportSendsNoComputerReport)
{
    startService();
    HalvestaLogger logger;
    int answered = 0;
    logger.OnLogMessage = [&] { ++answered; };
    logger.LogMessageSynchronous("ProgramCloseHVX", "");
    // Read without waiting, because the blocking call comes back after its exchange and the peer
    // has logged it by then.
    const auto calls = vendortest::readCallLog(log);
    ASSERT_EQ(methods(calls), (std::vector<std::string>{"LogMessage"}));
    EXPECT_EQ(calls[0].text(4), "ProgramCloseHVX");
    EXPECT_FALSE(core::HVXPrefs::IsComputerInformationCreated());
    EXPECT_EQ(answered, 0);
}

// Two ways of sending nothing that differ in what the caller sees: with logging switched off both
// kinds of call end silently, while a missing address raises one failure.
TEST_F(HalvestaLoggerTest, LoggingSwitchedOffOrNoAddressSendsNothing)
{
    startService();
    VendorSettings settings = VendorSettings::Current();
    settings.ServerLoggingOnHVX = false;
    VendorSettings::Install(settings);
    HalvestaLogger logger;
    recordFailures(logger);
    logger.LogMessage("StartAdvancedCopyToHardDrive", "");
    logger.LogMessageSynchronous("ProgramCloseHVX", "");
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(logger.Busy());

    // No address: the call ends at once in Error, and no report is started for it.
    settings.ServerLoggingOnHVX = true;
    settings.ServerUrl = "";
    VendorSettings::Install(settings);
    logger.LogMessage("StartAdvancedCopyToHardDrive", "");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].method, "LogMessage");
    EXPECT_EQ(failures[0].code, XMLRPC::kNotSent);
    EXPECT_FALSE(logger.Busy());
    // Three attempts, two switched off and one without an address, left no call in the log.
    EXPECT_TRUE(vendortest::readCallLog(log).empty());
}

// Installed as the program's usage log, reports from anywhere reach the service.
TEST_F(HalvestaLoggerTest, ServesAsTheProgramsUsageLog)
{
    startService();
    auto logger = std::make_shared<HalvestaLogger>();
    platform::installUsageLog(logger);
    // join makes sure the report was handed over before the wait starts. The logger belongs to the
    // GUI thread, so the call goes out while waitForCalls runs the loop.
    std::thread([] { platform::usageLog().LogMessage("BaseDatabase.ReadDatabaseError", ""); }).join();
    const auto calls = waitForCalls(2);
    // The slot is process-wide, so the logger is taken out before the test ends and its peer
    // stops.
    platform::installUsageLog(nullptr);
    EXPECT_EQ(calls.back().text(4), "BaseDatabase.ReadDatabaseError");
}
