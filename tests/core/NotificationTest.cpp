/*
 * Checks who receives a posted message, in what order, and what removal leaves behind. Receivers
 * write each delivery into a shared journal, so comparing the journal proves both the order and
 * the absence of extra calls. Most of this runs on a local center; the last test uses the one
 * shared by the process.
 */
#include "core/NotificationManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
class Receiver : public core::NotificationReceiver {
public:
    Receiver(std::string name, std::vector<std::string> &journal) : m_name(std::move(name)), m_journal(journal) {}
    void ReceiveNotification(const std::string &message, const std::any &value) override
    {
        // The cast throws if the value is not exactly a std::string, which is why the posts wrap
        // their literals.
        m_journal.push_back(m_name + ":" + message + ":" + std::any_cast<std::string>(value));
    }

private:
    std::string m_name;
    std::vector<std::string> &m_journal;
};
} // namespace

TEST(NotificationCenter, OldestFirstWithoutRegardToCaseAndRemovals)
{
    core::NotificationCenter center;
    std::vector<std::string> journal;
    // Posting without receivers is allowed and does nothing.
    center.Post("update status", std::string("nobody"));
    EXPECT_TRUE(journal.empty());

    auto r1 = std::make_shared<Receiver>("R1", journal);
    auto r2 = std::make_shared<Receiver>("R2", journal);
    center.AddReceiver(r1, "update status");
    center.AddReceiver(r2, "update status");
    center.AddReceiver(r1, "other");
    // The message is matched without regard to case but delivered in the poster's spelling.
    center.Post("UPDATE STATUS", std::string("v"));
    EXPECT_EQ(journal, (std::vector<std::string>{"R1:UPDATE STATUS:v", "R2:UPDATE STATUS:v"}));

    journal.clear();
    // Ends one subscription only; R1 still hears other.
    center.RemoveMessageFromReceiver(r1, "Update Status");
    center.Post("update status", std::string("a"));
    center.Post("other", std::string("b"));
    EXPECT_EQ(journal, (std::vector<std::string>{"R2:update status:a", "R1:other:b"}));

    journal.clear();
    // Removing an unknown receiver has no effect, whereas removing a known one ends all its
    // subscriptions.
    center.RemoveReceiver(std::make_shared<Receiver>("stranger", journal));
    center.RemoveReceiver(r1);
    center.Post("other", std::string("c"));
    center.Post("update status", std::string("d"));
    EXPECT_EQ(journal, (std::vector<std::string>{"R2:update status:d"}));
}

TEST(NotificationManager, OneSharedCenter)
{
    std::vector<std::string> journal;
    auto r = std::make_shared<Receiver>("R", journal);
    EXPECT_EQ(&core::NotificationManager::MyNoti(), &core::NotificationManager::MyNoti());
    core::NotificationManager::MyNoti().AddReceiver(r, "update status");
    core::NotificationManager::Post("update status", std::string("Comparing a and b"));
    // The shared center outlives this test, so the receiver must go before the journal it refers
    // to does.
    core::NotificationManager::MyNoti().RemoveReceiver(r);
    EXPECT_EQ(journal, std::vector<std::string>{"R:update status:Comparing a and b"});
}
