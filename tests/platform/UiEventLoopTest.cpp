#include "platform/Ui.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <thread>
#include <vector>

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
    ui::post([&] { marker = true; });
    ASSERT_TRUE(support::waitUntil([&] { return marker; }));
    EXPECT_FALSE(ran);
}

TEST(Call, WaitsForTheGuiAndCarriesExceptionsBack)
{
    int answer = 0;
    bool threw = false;
    std::thread worker([&] {
        answer = ui::call([] { return 42; });
        try {
            ui::call([]() -> int { throw std::runtime_error("no"); });
        } catch (const std::runtime_error &) {
            threw = true;
        }
    });
    ASSERT_TRUE(support::waitUntil([&] { return threw; }));
    worker.join();
    EXPECT_EQ(answer, 42);
}
