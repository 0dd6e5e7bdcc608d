// The pages that talk to the vendor service, against Python's xmlrpc.server on 127.0.0.1: the
// update check at start-up (every answer and failure leads on, once) and the feedback window.
#include "VendorPagesSupport.h"

#include "controls/LinkLabel.h"
#include "controls/ProgressWheel.h"
#include "service/VendorTestSupport.h"

#include "controls/PushButtonCrossPlatform.h"
#include "core/HVXPrefs.h"
#include "peers/PeerProcess.h"
#include "service/client/VendorSettings.h"
#include "service/gui/CheckForUpdateHVX.h"
#include "service/gui/FeedbackWindowHVX.h"
#include "service/gui/UpdateAvailiableWindowHVX.h"
#include "service/update/HalvestaAutomaticUpdate.h"
#include "support/TestFiles.h"
#include "window/MainWindowHVX.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace servicepagestest;
using service::VendorSettings;

namespace {

// Runs the pages against a scripted peer, or against no peer at all. A test calls install() for a
// host and record, then startPeer() or useServer() for the address, and creates its page last.
class ServicePages : public PageTest {
protected:
    // A peer with the given arguments and the client pointed at it.
    void startPeer(QStringList arguments, bool logging = true)
    {
        // The old log is removed so that calls() counts the calls to this peer alone. The client
        // is pointed at the peer afterwards, as its address is known once it runs.
        std::filesystem::remove(temp / "calls.log");
        arguments << "--log" << QString::fromStdString((temp / "calls.log").string());
        peer = std::make_unique<peers::PeerProcess>("update_service_peer.py", arguments);
        useServer(peer->url(), logging);
    }
    // The settings are installed for the whole process, not for one host. The base class
    // uninstalls them in TearDown.
    void useServer(const std::string &url, bool logging = true)
    {
        VendorSettings settings;
        settings.ServerUrl = url;
        settings.ServerLoggingOnHVX = logging;
        VendorSettings::Install(settings);
    }
    // A log that does not exist yet means no calls, so a test can also use this to prove that
    // nothing was sent.
    std::vector<vendortest::LoggedCall> calls(const std::string &method) const
    {
        std::vector<vendortest::LoggedCall> found;
        if (std::filesystem::exists(temp / "calls.log"))
            for (auto &c : vendortest::readCallLog(temp / "calls.log"))
                if (c.method == method)
                    found.push_back(c);
        return found;
    }
    // Each call makes a new host and a new record, which sets all counters back to zero for the
    // next case of a loop. answerLimit is applied afterwards because useRecordingHost replaces the
    // host. The version given here is what offered versions are compared with.
    std::shared_ptr<Record> install(std::chrono::milliseconds answerLimit = std::chrono::seconds(60))
    {
        servicegui::VendorHost h;
        h.VersionNumber = "10.2 Release 1";
        h.HasService = true;
        h.CompanyName = "Corvane";
        record = useRecordingHost(h, temp / "Updates");
        host->tuning.answerLimit = answerLimit;
        return record;
    }

    // temp belongs to the base class and so exists before this member is built from it.
    PrefsFolder prefs{temp / "data"};
    std::unique_ptr<peers::PeerProcess> peer;
    std::shared_ptr<Record> record;
};

QString json(const char *text)
{
    return QString::fromUtf8(text);
}

TEST_F(ServicePages, UpdateCheckOffersOnlyANewerNamedUpdate)
{
    // A newer free update wins even over a higher paid one: 10.3 is offered although 11.0 is
    // there. A free version that is not newer is passed over, so 10.1 beside a paid 11 leads to
    // the paid offer. The force flag has no effect unless the version is newer.
    const struct {
        const char *name;
        QString answer;
        bool offered;
        bool isFree;
        const char *version;
        bool force;
    } cases[] = {
        {"no update", json("{}"), false, false, "", false},
        {"free", json(R"({"FreeVersion":"10.3","FreeDescription":"<b>Fixes</b>","FreeDownloadUrl":"https://h/f.deb"})"),
         true, true, "10.3", false},
        {"free before paid", json(R"({"FreeVersion":"10.3","PaidVersion":"11.0","PaidDownloadUrl":"https://h/p.deb"})"),
         true, true, "10.3", false},
        {"paid", json(R"({"PaidVersion":"11.0","PaidDownloadUrl":"https://h/p.deb","PaidForceUpdate":false})"), true,
         false, "11.0", false},
        {"forced", json(R"({"FreeVersion":"10.2.1","FreeDownloadUrl":"https://h/f.deb","FreeForceUpdate":true})"), true,
         true, "10.2.1", true},
        {"address without version", json(R"({"FreeVersion":"","FreeDownloadUrl":"https://h/f.deb"})"), false, false, "",
         false},
        {"the running version again", json(R"({"FreeVersion":"10.2.0.1","FreeForceUpdate":true})"), false, false, "",
         false},
        {"older free, newer paid", json(R"({"FreeVersion":"10.1","PaidVersion":"11"})"), true, false, "11", false},
        // Named the way the program names its own version.
        {"next release", json(R"({"FreeVersion":"10.2 Release 2"})"), true, true, "10.2 Release 2", false},
        {"this release", json(R"({"FreeVersion":"10.2 Release 1","FreeForceUpdate":true})"), false, false, "", false},
        {"an older version", json(R"({"FreeVersion":"10.1","FreeForceUpdate":true})"), false, false, "", false},
        {"a beta of this version", json(R"({"FreeVersion":"10.2b2"})"), false, false, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case keeps mainWindowOpened from carrying over, so the checks for 0
        // and 1 hold in any order of cases.
        install();
        startPeer({"--update", c.answer});
        auto *check = new CheckForUpdateHVX(host);
        check->Show(true);
        // decided() turns true for an offer and for going on alike, so one wait serves both kinds
        // of case.
        ASSERT_TRUE(support::waitUntil([&] { return check->decided(); }, std::chrono::seconds(60)));
        EXPECT_EQ(calls("ReturnUpdateInformation").size(), 1u);
        auto *offer = dynamic_cast<UpdateAvailiableWindowHVX *>(window->topPage());
        // With nothing to offer, the main window is asked for once and the check page stays on
        // top, since the recording host opens no real window.
        if (!c.offered) {
            EXPECT_EQ(record->mainWindowOpened, 1);
            EXPECT_EQ(window->topPage(), check);
            continue;
        }
        EXPECT_EQ(record->mainWindowOpened, 0);
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->txtNewVersion->text(), QString("Version ") + c.version);
        EXPECT_EQ(offer->txtFreeOrPaid->text(), c.isFree ? "This is a free update." : "This is a paid update.");
        // A forced update takes away Skip.
        EXPECT_EQ(offer->btnSkip->isHidden(), c.force);
        EXPECT_EQ(offer->forceUpdate(), c.force);
        // The description is shown as plain text, so markup sent by the service appears as typed
        // characters.
        if (std::string(c.name) == "free") {
            EXPECT_EQ(offer->txtDescription->toPlainText(), "<b>Fixes</b>");
        }
        // Covered: the check page's bar stops.
        EXPECT_FALSE(check->tmrProgressBar.isActive());
    }
}

TEST_F(ServicePages, UpdateCheckGoesOnAfterEveryFailure)
{
    // Each case must end in the same way as an answer without an update: the program continues. A
    // fault, a wrong type and nil arrive as answers, silence is ended by the client's own limit,
    // and the last case has no one listening.
    const struct {
        const char *name;
        QStringList arguments; // empty: no peer at all
        // The silent peer gets 1.5 seconds, so the page gives up long before the test's own wait
        // of a minute.
        std::chrono::milliseconds limit;
    } cases[] = {
        {"fault", {"--update-kind", "fault"}, std::chrono::seconds(60)},
        {"not a struct", {"--update-kind", "text"}, std::chrono::seconds(60)},
        {"nil", {"--update-kind", "nil"}, std::chrono::seconds(60)},
        {"never answers", {"--update-kind", "silent"}, std::chrono::milliseconds(1500)},
        {"unreachable", {}, std::chrono::seconds(60)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        install(c.limit);
        // Nothing listens on this port, so the connection fails without any peer process.
        if (c.arguments.isEmpty())
            useServer("http://127.0.0.1:" + std::to_string(peers::closedPort()) + "/RPC2");
        else
            startPeer(c.arguments);
        auto *check = new CheckForUpdateHVX(host);
        check->Show(true);
        ASSERT_TRUE(support::waitUntil([&] { return record->mainWindowOpened > 0; }, std::chrono::seconds(60)));
        // Once only, and nothing else follows (a late answer changes nothing).
        support::waitUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_EQ(record->mainWindowOpened, 1);
        EXPECT_EQ(window->topPage(), check);
        // One logged call even after a failure shows that the request is not repeated.
        if (!c.arguments.isEmpty()) {
            EXPECT_EQ(calls("ReturnUpdateInformation").size(), 1u);
        }
        // Stops this peer before the next case, so that the unreachable case really runs without
        // one.
        peer.reset();
    }
}

TEST_F(ServicePages, UpdateCheckProgressFillsThenStops)
{
    install();
    useServer("");
    // The request waits 30 seconds, far longer than the bar needs with the 5 ms tick of the test
    // host. The bar therefore fills and stops while the check is still undecided.
    host->tuning.requestDelay = std::chrono::seconds(30);
    auto *check = new CheckForUpdateHVX(host);
    check->Show(true);
    ASSERT_TRUE(support::waitUntil([&] { return !check->tmrProgressBar.isActive(); }));
    // The bar stops at its maximum and does not start over.
    EXPECT_EQ(check->ProgressBar1->maximum(), 1500);
    EXPECT_EQ(check->ProgressBar1->value(), 1500);
    // A full bar alone must not make the decision.
    EXPECT_FALSE(check->decided());
}

// Availability follows from the version: the paid version makes the paid update available, while a
// free address and force flag without a free version leave the free one unavailable. Those two
// members are still read and kept.
TEST(UpdateInformation, MissingMembersTakeTheirDefaults)
{
    XMLRPC::Struct s;
    s.set("PaidVersion", "11");
    s.set("PaidDownloadUrl", "https://h/p");
    s.set("FreeDownloadUrl", "https://h/f");
    s.set("FreeForceUpdate", true);
    const auto info = service::ReadUpdateInformation(s);
    service::UpdateInformation expected;
    expected.paidUpdateAvailable = true;
    expected.paidVersion = "11";
    expected.paidDownloadUrl = "https://h/p";
    expected.freeDownloadUrl = "https://h/f";
    expected.freeForceUpdate = true;
    EXPECT_EQ(info, expected);
}

class Feedback : public ServicePages {
protected:
    // The message is set before show(), so the window is laid out with its final headline. The
    // caller owns the window, which must not outlive the test's host and record.
    std::unique_ptr<FeedbackWindowHVX> open(const std::string &message = {})
    {
        auto w = std::make_unique<FeedbackWindowHVX>(host);
        w->Message = message;
        w->show();
        return w;
    }
};

TEST_F(Feedback, SentFeedbackReachesTheServiceAndIsRemembered)
{
    install();
    startPeer({});
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Velistra Feedback");
    EXPECT_FALSE(w->btnSubmit->isEnabled());
    // Submit follows the comment text in both directions: enabled by typing, disabled again by
    // clearing. The e-mail field is still empty at this point, so it is not required.
    w->txtComment->setPlainText("It <b>works</b>");
    EXPECT_TRUE(w->btnSubmit->isEnabled());
    w->txtComment->clear();
    EXPECT_FALSE(w->btnSubmit->isEnabled());
    w->txtComment->setPlainText("It <b>works</b>");
    w->txtEmail->setText("me@example.org");
    w->btnSubmit->click();
    // These checks run before the event loop can deliver an answer. Submit is disabled while
    // sending, so a second click cannot send the feedback twice.
    EXPECT_TRUE(w->sending());
    EXPECT_FALSE(w->btnSubmit->isEnabled());
    EXPECT_FALSE(w->ProgressWheel1->isHidden());
    // The window closes itself once the service has accepted the call, and the submitted mark is
    // stored in the test's own preference folder.
    ASSERT_TRUE(support::waitUntil([&] { return !w->isVisible(); }, std::chrono::seconds(60)));
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(core::HVXPrefs::IsFeedbackSubmitted());
    const auto sent = calls("LogMessage");
    ASSERT_EQ(sent.size(), 1u);
    // Address and comment travel in a single parameter, separated by a line break, and the markup
    // arrives unchanged.
    EXPECT_EQ(sent[0].text(4), "FeedbackHVX");
    EXPECT_EQ(sent[0].text(5), "me@example.org\nIt <b>works</b>");
    EXPECT_TRUE(record->messages.isEmpty());
}

TEST_F(Feedback, FailedSendShowsTheMessageAndKeepsTheText)
{
    // A fault is an answer from the service and an unreachable port is a transport failure; the
    // user must see the same result for both.
    for (const bool fault : {true, false}) {
        SCOPED_TRACE(fault ? "fault" : "unreachable");
        install();
        if (fault)
            startPeer({"--log-fault"});
        else
            useServer("http://127.0.0.1:" + std::to_string(peers::closedPort()) + "/RPC2");
        auto w = open();
        w->txtComment->setPlainText("comment");
        w->btnSubmit->click();
        // Sending ends on failure as well, which makes the window usable again: the text stays,
        // Submit is enabled and the wheel is hidden.
        ASSERT_TRUE(support::waitUntil([&] { return !w->sending(); }, std::chrono::seconds(60)));
        EXPECT_EQ(record->messages, QStringList{"Your feedback could not be sent. Please try again later."});
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->ProgressWheel1->isHidden());
        EXPECT_EQ(w->txtComment->toPlainText(), "comment");
        EXPECT_TRUE(w->btnSubmit->isEnabled());
        // A failed attempt is not remembered as submitted.
        EXPECT_FALSE(core::HVXPrefs::IsFeedbackSubmitted());
        peer.reset();
    }
}

TEST_F(Feedback, UsageReportingOffSaysSoAndSendsNothing)
{
    install();
    // The peer runs although nothing should reach it, because its log is what proves that no call
    // was made.
    startPeer({}, false);
    auto w = open();
    w->txtComment->setPlainText("comment");
    w->btnSubmit->click();
    // The refusal comes within the click itself, so sending never becomes visible as a state.
    EXPECT_FALSE(w->sending());
    EXPECT_EQ(record->messages, QStringList{"Feedback cannot be sent while usage reporting is switched off."});
    // The condition cannot come true, so this just runs the event loop for 300 ms and gives an
    // unwanted call time to reach the log.
    support::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(calls("LogMessage").empty());
}

TEST_F(Feedback, AskLaterStoresNothing)
{
    install();
    auto w = open();
    w->txtComment->setPlainText("comment");
    // Closing this way rejects the dialog even though a comment was typed, and the submitted mark
    // stays unset.
    w->btnLater->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_FALSE(core::HVXPrefs::IsFeedbackSubmitted());
}

TEST_F(Feedback, WindowGrowsByThePictureAndTheMissingHeadlineHeight)
{
    const std::string longMessage =
        "An unexpected error has occurred.  Please enter your email address and a description of what "
        "exactly happened before this error occurred.";
    const struct {
        const char *name;
        bool picture;
        std::string message;
    } cases[] = {
        {"plain", false, ""},
        {"picture", true, ""},
        {"long headline", false, longMessage},
        {"picture and long headline", true, longMessage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        install();
        // The picture has to be in the host before open(), as the window receives the host when it
        // is constructed.
        if (c.picture) {
            QPixmap p(128, 128);
            p.fill(Qt::blue);
            host->FeedbackPicture = p;
            host->FeedbackPictureUrl = "http://feedback.example";
        }
        auto w = open(c.message);
        // The label's height depends on the font, so it is read from the window instead of being
        // fixed. What exceeds 20 is added to the window. With a height of 52, for example, 32 is
        // missing, and with the picture the window is 360 + 128 + 32 = 520 high.
        const int picture = c.picture ? 128 : 0;
        const int headlineHeight = w->txtMessage->height();
        const int missing = std::max(0, headlineHeight - 20);
        if (c.message.empty()) {
            EXPECT_EQ(w->txtMessage->text(), "Please Give Us Your Feedback!");
            EXPECT_EQ(missing, 0);
        } else {
            EXPECT_EQ(w->txtMessage->text(), QString::fromStdString(c.message));
            // Proves that the long text really needs more room, otherwise the growth would go
            // untested.
            EXPECT_GT(missing, 0);
        }
        EXPECT_EQ(w->size(), QSize(429, 360 + picture + missing));
        // The headline moves below the picture: 10 + 128 + 10 = 148.
        EXPECT_EQ(w->txtMessage->y(), c.picture ? 148 : 10);
        // The picture is centred in the width of 429: (429 - 128) / 2 is 150 in whole pixels.
        // Without one, its control lies beyond the right edge and cannot be seen.
        if (c.picture)
            EXPECT_EQ(w->canPicture->geometry(), QRect(150, 10, 128, 128));
        else
            EXPECT_GE(w->canPicture->x(), 429);
        // Bottom-anchored controls moved down by exactly the growth.
        EXPECT_EQ(w->StaticText1->y(), 59 + picture + missing);
        // Unchanged, the button ends at 324 + 20 = 344, which is 16 above the bottom of 360.
        // Moving it by the full growth keeps that gap.
        EXPECT_EQ(w->btnSubmit->geometry(), QRect(329, 324 + picture + missing, 80, 20));
    }
}

} // namespace
