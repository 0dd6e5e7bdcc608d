/*
 * Exercises core::Subject by registering Recorders that append to one shared journal, firing
 * NotifyObservers and reading the delivery order back as a string of names. The checks cover
 * newest-first order, an answer of true ending delivery, names matched without regard to case,
 * registration during delivery, and exceptions passing through to the notifier. Recorders hold the
 * journal by reference, so each test declares it before them.
 */
#include "core/Subject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct Call {
    std::string who, eventName;
    int value = 0;
};

// Records each call in a shared journal and answers with a chosen result or
// action.
class Recorder : public core::IObserver {
public:
    Recorder(std::string name, std::vector<Call> &journal, bool answer = false)
        : m_name(std::move(name)), m_journal(journal), m_answer(answer)
    {
    }
    std::function<void()> onNotify;
    core::Subject *lastSubject = nullptr;

    bool Notify(core::Subject &subject, const std::string &eventName, const std::any &value) override
    {
        lastSubject = &subject;
        // An empty value is journaled as -1, and a value of a type other than int makes any_cast
        // throw. The entry goes in before onNotify runs, so a hook can see its own call and a
        // throwing observer still leaves a trace.
        m_journal.push_back({m_name, eventName, value.has_value() ? std::any_cast<int>(value) : -1});
        if (onNotify)
            onNotify();
        return m_answer;
    }

private:
    std::string m_name;
    std::vector<Call> &m_journal;
    bool m_answer;
};

std::string order(const std::vector<Call> &journal)
{
    std::string s;
    for (const auto &c : journal)
        s += c.who;
    return s;
}

} // namespace

TEST(Subject, NewestFirstAndTrueStopsDelivery)
{
    core::Subject subject;
    std::vector<Call> journal;
    subject.NotifyObservers("Connected", 1); // nobody registered: nothing happens
    auto a = std::make_shared<Recorder>("A", journal);
    auto b = std::make_shared<Recorder>("B", journal, true);
    auto c = std::make_shared<Recorder>("C", journal);
    subject.AddObserver(a, "Connected");
    subject.AddObserver(b, "Connected");
    subject.AddObserver(c, "Connected");
    subject.NotifyObservers("Connected", 7);
    // C is newest and answers false, so B hears next; B answers true and A is not reached.
    EXPECT_EQ(order(journal), "CB");
    EXPECT_EQ(journal[0].value, 7);
    EXPECT_EQ(c->lastSubject, &subject);
    journal.clear();
    // Stopping ends one message only: the next one starts again from the newest observer.
    subject.NotifyObservers("Connected", 8);
    EXPECT_EQ(order(journal), "CB");
}

TEST(Subject, NamesShareAListWithoutRegardToCaseAndKeepTheFirstSpelling)
{
    core::Subject subject;
    std::vector<Call> journal;
    auto a = std::make_shared<Recorder>("A", journal);
    auto b = std::make_shared<Recorder>("B", journal);
    subject.AddObserver(a, "Connected");
    subject.AddObserver(b, "CONNECTED");
    subject.AddObserver(a, "Disconnected");
    // A repeated registration is kept, not merged, so A hears one message twice ("AA").
    subject.AddObserver(a, "Disconnected");
    subject.NotifyObservers("connected", 1);
    ASSERT_EQ(order(journal), "BA");
    EXPECT_EQ(journal[0].eventName, "Connected");
    journal.clear();
    subject.NotifyObservers("Disconnected", 2);
    EXPECT_EQ(order(journal), "AA");
}

TEST(Subject, ObserverAddedDuringDeliveryHearsTheNextMessageOnly)
{
    core::Subject subject;
    std::vector<Call> journal;
    auto a = std::make_shared<Recorder>("A", journal);
    auto b = std::make_shared<Recorder>("B", journal);
    auto late = std::make_shared<Recorder>("N", journal);
    b->onNotify = [&] {
        // B hears the first message before A, with one entry in the journal, and adds N. On the
        // second message N is ahead of B, so the size is already 2 and N is not added again.
        if (journal.size() == 1)
            subject.AddObserver(late, "Connected");
    };
    subject.AddObserver(a, "Connected");
    subject.AddObserver(b, "Connected");
    subject.NotifyObservers("Connected", 1);
    EXPECT_EQ(order(journal), "BA");
    journal.clear();
    subject.NotifyObservers("Connected", 2);
    EXPECT_EQ(order(journal), "NBA");
}

TEST(Subject, ExceptionInAnObserverReachesTheNotifierAndStopsDelivery)
{
    core::Subject subject;
    std::vector<Call> journal;
    auto first = std::make_shared<Recorder>("1", journal);
    auto thrower = std::make_shared<Recorder>("2", journal);
    auto newest = std::make_shared<Recorder>("3", journal);
    thrower->onNotify = [] { throw std::runtime_error("observer failed"); };
    subject.AddObserver(first, "Connected");
    subject.AddObserver(thrower, "Connected");
    subject.AddObserver(newest, "Connected");
    EXPECT_THROW(subject.NotifyObservers("Connected", 1), std::runtime_error);
    // Observer 2 journals itself before it throws, and observer 1 is never reached.
    EXPECT_EQ(order(journal), "32");
    EXPECT_THROW(subject.AddObserver(nullptr, "Connected"), std::invalid_argument);
}
