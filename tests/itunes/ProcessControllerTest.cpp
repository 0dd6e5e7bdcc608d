// The "Open iTunes" prompt: the user's answer, the launch, and the bounded wait.

#include "FakeScriptHost.h"

#include "itunes/ProcessManager.h"
#include "itunes/gui/iTunesProcessController.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace itunes;
using fixtures::FakeScriptHost;

namespace {

// Watches for modal windows and answers them: the prompt with the named button, the wait
// dialog with Cancel when cancelWait is set. Records what it saw.
class User : public QObject {
public:
    // The test thread blocks inside AbleToOpen, so the answers come from this timer, which the
    // modal window's own event loop keeps firing. A User must therefore exist before AbleToOpen is
    // called.
    explicit User(QString button, bool cancelWait = false) : m_button(std::move(button)), m_cancelWait(cancelWait)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }

    QString promptText, promptInformative;
    QStringList buttons;
    bool sawWait = false;

private:
    void look()
    {
        // With no modal window open this is null, both casts give null, and the tick does nothing.
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            promptText = box->text();
            promptInformative = box->informativeText();
            // Labels are appended on each tick that sees a prompt, so a test's check for two
            // buttons holds only if the first look already answers the box.
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            // Buttons match by exact label, except that "Cancel" also matches by reject role,
            // whatever text that button shows.
            for (QAbstractButton *b : box->buttons())
                if (b->text() == m_button || (m_button == "Cancel" && box->buttonRole(b) == QMessageBox::RejectRole)) {
                    b->click();
                    return;
                }
        } else if (auto *wait = qobject_cast<QProgressDialog *>(modal)) {
            sawWait = true;
            if (m_cancelWait)
                wait->cancel();
        }
    }

    QString m_button;
    bool m_cancelWait;
    QTimer m_timer;
};

class Prompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProcessManager::Reset();
        installScriptHost(host);
        // Real time between polls stays at a millisecond while the tests move the fake clock in
        // steps of seconds.
        options.pollInterval = std::chrono::milliseconds(1);
        // Time stands still unless a test's running callback advances fakeNow, so a test that
        // leaves it alone can never reach the time bound.
        options.clock = [this] { return fakeNow; };
    }
    void TearDown() override
    {
        ProcessManager::Reset();
        installScriptHost(nullptr);
    }

    std::shared_ptr<FakeScriptHost> host = std::make_shared<FakeScriptHost>();
    iTunesProcessController::WaitOptions options;
    platform::TimePoint fakeNow{};
};

} // namespace

TEST_F(Prompt, CancelLaunchesNothing)
{
    options.programName = "Copier Test";
    User user("Cancel");
    EXPECT_FALSE(iTunesProcessController::AbleToOpen("", nullptr, options));
    EXPECT_EQ(user.promptText, "Copier Test needs to open iTunes to continue.");
    EXPECT_EQ(user.promptInformative, "");
    EXPECT_TRUE(user.buttons.contains("Open iTunes"));
    EXPECT_EQ(user.buttons.size(), 2);
    EXPECT_EQ(host->launches, 0);
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(Prompt, AlreadyRunningAnswersAtOnce)
{
    // iTunes reports itself running at the first check, yet one launch is still expected: the
    // launch request goes out before the check, and the wait dialog never appears.
    host->running = [](int) { return std::string("true"); };
    User user("Open iTunes");
    EXPECT_TRUE(iTunesProcessController::AbleToOpen("Importing 3 files.", nullptr, options));
    EXPECT_EQ(user.promptInformative, "Importing 3 files.");
    EXPECT_EQ(host->launches, 1);
    EXPECT_EQ(host->checks, 1);
    EXPECT_FALSE(user.sawWait);
}

TEST_F(Prompt, WaitsUntilITunesComesUp)
{
    host->running = [this](int check) {
        // Checks are numbered from 1. Four of them bring the clock to 40 s, inside the 60 s bound,
        // so success and not a timeout ends the wait.
        fakeNow += std::chrono::seconds(10);
        return std::string(check >= 4 ? "true" : "false");
    };
    User user("Open iTunes");
    EXPECT_TRUE(iTunesProcessController::AbleToOpen("", nullptr, options));
    EXPECT_EQ(host->checks, 4);
    EXPECT_TRUE(user.sawWait);
}

// An iTunes that never comes up ends the wait at the bound with false.
TEST_F(Prompt, GivesUpAtTheBound)
{
    host->running = [this](int) {
        fakeNow += std::chrono::seconds(7);
        return std::string("false");
    };
    User user("Open iTunes");
    EXPECT_FALSE(iTunesProcessController::AbleToOpen("", nullptr, options));
    EXPECT_EQ(host->launches, 1);
    // The wait starts after the first check (at 7 s); at 7 s per check the tenth is the first
    // at least 60 s later.
    EXPECT_EQ(host->checks, 10);
}

TEST_F(Prompt, UserCancelsTheWait)
{
    // The clock never moves here, so only the Cancel click can end the wait.
    host->running = [](int) { return std::string("false"); };
    User user("Open iTunes", true);
    EXPECT_FALSE(iTunesProcessController::AbleToOpen("", nullptr, options));
    EXPECT_TRUE(user.sawWait);
    // The exact count depends on how the 5 ms timer interleaves with the 1 ms polls, so only a
    // loose ceiling is checked.
    EXPECT_LT(host->checks, 1000);
}

TEST_F(Prompt, FailedLaunchIsFalse)
{
    host->failLaunch = true;
    host->running = [](int) { return std::string("false"); };
    User user("Open iTunes");
    EXPECT_FALSE(iTunesProcessController::AbleToOpen("", nullptr, options));
    // A launch that fails returns before iTunes is asked even once whether it runs.
    EXPECT_EQ(host->checks, 0);
}
