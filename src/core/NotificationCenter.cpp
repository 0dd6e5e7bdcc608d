/*
 * Keeps a list of receiver and message pairs and hands each posted message to those whose name
 * matches. Registration and removal edit the list under the lock, while Post works on a copy.
 * NotificationManager offers one shared center for the whole process.
 */
#include "core/NotificationCenter.h"

#include "core/NotificationManager.h"
#include "platform/Text.h"

#include <algorithm>

namespace core {

void NotificationCenter::AddReceiver(std::shared_ptr<NotificationReceiver> receiver, const std::string &message)
{
    std::lock_guard lock(m_mutex);
    Invokers.emplace_back(std::move(receiver), message);
}

void NotificationCenter::RemoveReceiver(const std::shared_ptr<NotificationReceiver> &receiver)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(Invokers, [&](const NotificationInvoker &i) { return i.Receiver() == receiver; });
}

void NotificationCenter::RemoveMessageFromReceiver(const std::shared_ptr<NotificationReceiver> &receiver,
                                                   const std::string &message)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(Invokers, [&](const NotificationInvoker &i) {
        return i.Receiver() == receiver && text::equalsIgnoreCase(i.Message(), message);
    });
}

void NotificationCenter::Post(const std::string &message, const std::any &value)
{
    std::vector<NotificationInvoker> invokers;
    {
        std::lock_guard lock(m_mutex);
        // The mutex is not recursive, so a receiver that registers or removes during delivery
        // would deadlock if the lock were still held. A receiver removed midway can still get the
        // current message from the copy.
        invokers = Invokers;
    }
    for (const auto &invoker : invokers)
        if (text::equalsIgnoreCase(invoker.Message(), message))
            invoker.Receiver()->ReceiveNotification(message, value);
}

namespace NotificationManager {

NotificationCenter &MyNoti()
{
    // Built on the first call, which C++ makes thread-safe.
    static NotificationCenter center;
    return center;
}

void Post(const std::string &message, const std::any &value)
{
    MyNoti().Post(message, value);
}

} // namespace NotificationManager

} // namespace core
