// Questions at the end of the application's life: each case leaves the application shutting
// down, so these run in their own program.
#include "platform/Exceptions.h"
#include "platform/Ui.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
enum class Outcome { Waiting, Answered, Stopped };

// Asks one question from a ui::Worker and records how the wait ended.
void ask(ui::Worker &worker, std::atomic<Outcome> &outcome, std::atomic<bool> &shown)
{
    worker.start([&](ui::Worker &) {
        try {
            ui::call([&] {
                shown = true;
                return 0;
            });
            outcome = Outcome::Answered;
        } catch (const platform::Stopped &) {
            outcome = Outcome::Stopped;
        }
    });
}

// The wait must end by itself (no event is processed meanwhile), with Stopped, and the
// question must not be shown even when the queue is processed afterwards.
void expectStoppedAndNeverShown(ui::Worker &worker, const std::atomic<Outcome> &outcome, const std::atomic<bool> &shown)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (outcome == Outcome::Waiting && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool ended = outcome != Outcome::Waiting;
    if (!ended)
        support::waitUntil([&] { return outcome != Outcome::Waiting; }); // answer it, so the test can end
    EXPECT_TRUE(ended);
    EXPECT_EQ(outcome, Outcome::Stopped);
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}
} // namespace

TEST(CallAtShutdown, AskAfterTheEventLoopEndedIsStopped)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_TRUE(ui::isShuttingDown());

    std::atomic<Outcome> outcome{Outcome::Waiting};
    std::atomic<bool> shown{false};
    ui::Worker worker;
    ask(worker, outcome, shown);
    expectStoppedAndNeverShown(worker, outcome, shown);
}

TEST(CallAtShutdown, PendingQuestionIsDroppedWhenShutdownBegins)
{
    std::atomic<Outcome> outcome{Outcome::Waiting};
    std::atomic<bool> shown{false};
    ui::Worker worker;
    ask(worker, outcome, shown);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the question is queued now
    ui::beginShutdown();
    expectStoppedAndNeverShown(worker, outcome, shown);
}
