#include "platform/Ui.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

TEST(Guard, SendsEscapedExceptionToTheHandlerWithStack)
{
    std::string seen;
    std::size_t frames = 0;
    ui::setUnhandledHandler([&](std::exception_ptr e) {
        const auto report = platform::describeException(e);
        seen = report.typeName + ":" + report.message;
        frames = report.stack.size();
    });
    EXPECT_FALSE(ui::guard([] { throw platform::NilObjectException("no device"); }));
    EXPECT_EQ(seen, "NilObjectException:no device");
    EXPECT_GT(frames, 0u);
    EXPECT_TRUE(ui::guard([] { throw platform::Stopped(); })); // a stop is not an error

    // A standard exception does not know where it was thrown: no stack rather than the
    // reporter's own.
    EXPECT_FALSE(ui::guard([] { throw std::out_of_range("index 7"); }));
    EXPECT_EQ(seen, "std::out_of_range:index 7");
    EXPECT_EQ(frames, 0u);
    ui::setUnhandledHandler(nullptr);
}

TEST(Worker, StopRequestEndsTheBodyAtACancellationPoint)
{
    std::atomic<int> rounds{0};
    ui::Worker worker;
    worker.start([&](ui::Worker &self) {
        for (;;) {
            self.checkStop();
            ++rounds;
        }
    });
    while (rounds.load() < 10) {
    }
    worker.requestStop();
    worker.join();
    EXPECT_FALSE(worker.running());
}

// One worker runs one body after another on the thread it made first, each with its stop request
// cleared: a run of device openings keeps one thread, and with it one malloc arena.
TEST(Worker, RunsEveryBodyOnOneThreadWithAFreshStopRequest)
{
    ui::Worker worker;
    std::thread::id first, second;
    bool stoppedAtStart = true;
    worker.start([&](ui::Worker &self) {
        first = std::this_thread::get_id();
        self.requestStop();
    });
    worker.join();
    EXPECT_TRUE(worker.stopRequested());
    worker.start([&](ui::Worker &self) {
        second = std::this_thread::get_id();
        stoppedAtStart = self.stopRequested();
    });
    worker.join();
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(first, second);
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_FALSE(stoppedAtStart);
}
