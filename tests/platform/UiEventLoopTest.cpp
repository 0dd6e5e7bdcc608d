/*
 * Exercises handing work to the GUI thread from other threads: ui::post queues a function and
 * returns, while ui::call waits for the result. The test's own thread is the GUI thread, so queued
 * work runs only while support::waitUntil processes events. Tests of a stopped wait therefore use
 * waitWithoutEvents first, which leaves the question unanswered and proves that the stop alone
 * ended the wait.
 */
#include "platform/Exceptions.h"
#include "platform/Ui.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {
// Waits for pred on this thread without spinning the event loop, so no question gets answered.
bool waitWithoutEvents(const std::function<bool()> &pred, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    // The steady clock keeps the limit right even if the system time is changed meanwhile.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
} // namespace

TEST(Post, RunsOnTheGuiThreadInOrder)
{
    std::vector<int> order;
    std::atomic<bool> wrongThread{false};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            ui::post([&, i] {
                if (!ui::isGuiThread())
                    wrongThread = true;
                order.push_back(i);
            });
    });
    // Joining before events are processed means all 50 posts are queued before the first one runs.
    // The vector is then touched by the GUI thread alone and needs no lock.
    worker.join();
    ASSERT_TRUE(support::waitUntil([&] { return order.size() == 50; }));
    EXPECT_FALSE(wrongThread);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(Post, DroppedWhenTheContextIsGone)
{
    auto context = std::make_unique<QObject>();
    bool ran = false;
    ui::post(context.get(), [&] { ran = true; });
    context.reset();
    bool marker = false;
    // Posts run in order, so once this later one has run, the earlier one would have run too if it
    // had not been dropped.
    ui::post([&] { marker = true; });
    ASSERT_TRUE(support::waitUntil([&] { return marker; }));
    EXPECT_FALSE(ran);
}

TEST(Call, WaitsForTheGuiAndCarriesExceptionsBack)
{
    std::atomic<int> answer{0};
    std::atomic<bool> threw{false};
    std::atomic<bool> askedOnGui{true};
    ui::Worker worker;
    worker.start([&](ui::Worker &) {
        answer = ui::call([&] {
            askedOnGui = askedOnGui && ui::isGuiThread();
            return 42;
        });
        try {
            // The exception is thrown on the GUI thread and has to arrive in the worker with its
            // type intact, or the catch below would miss it.
            ui::call([]() -> int { throw std::runtime_error("no"); });
        } catch (const std::runtime_error &) {
            threw = true;
        }
    });
    // Events must be processed before the join: the worker is waiting for answers that only this
    // thread can give.
    ASSERT_TRUE(support::waitUntil([&] { return threw.load(); }));
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(askedOnGui);
}

// The GUI thread destroys or stops a worker that is waiting for an answer: the wait must end
// (the join would otherwise hang for ever) and the question must never be shown afterwards.
TEST(Call, StopWhileAskingEndsTheWaitAndDropsTheQuestion)
{
    std::atomic<bool> asking{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> shown{false};
    auto worker = std::make_unique<ui::Worker>();
    worker->start([&](ui::Worker &) {
        asking = true;
        try {
            ui::call([&] {
                shown = true;
                return 1;
            });
        } catch (const platform::Stopped &) {
            stopped = true;
            // Passed on so that the stop also ends the worker's body, as it would without this
            // handler.
            throw;
        }
    });
    ASSERT_TRUE(waitWithoutEvents([&] { return asking.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it settle in the wait
    worker->requestStop();
    const bool ended = waitWithoutEvents([&] { return !worker->running(); });
    if (!ended)
        support::waitUntil([&] { return !worker->running(); }); // answer it, so the test can end
    EXPECT_TRUE(ended);
    EXPECT_TRUE(stopped);
    worker.reset();
    bool marker = false;
    // The worker is already gone here; processing the queue up to this marker shows that the
    // abandoned question, queued earlier, does not run late.
    ui::post([&] { marker = true; });
    ASSERT_TRUE(support::waitUntil([&] { return marker; }));
    EXPECT_FALSE(shown);
}

// A thread that is no ui::Worker passes its own stop flag.
TEST(Call, OwnStopFlagEndsTheWait)
{
    // The asking thread holds a pointer to this flag, so the flag has to outlive the join below.
    std::atomic<bool> stop{false};
    std::atomic<bool> stopped{false};
    std::thread asker([&] {
        try {
            ui::call(&stop, [] { return 1; });
        } catch (const platform::Stopped &) {
            stopped = true;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    const bool ended = waitWithoutEvents([&] { return stopped.load(); });
    // If the stop did not end the wait, processing events answers the question instead; otherwise
    // the join could hang and hide the failure.
    if (!ended)
        support::waitUntil([&] { return stopped.load(); }, std::chrono::seconds(1));
    asker.join();
    EXPECT_TRUE(ended);
}
