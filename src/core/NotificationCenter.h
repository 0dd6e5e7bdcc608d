#pragma once
// Named messages with a value, delivered to every receiver registered for the
// name (compared without regard to case), oldest registration first. Any
// thread: registrations are locked, and a post delivers on the registrations
// present when it began, outside the lock, so a receiver may register or remove
// during a delivery; the change counts from the next post.

#include "core/NotificationInvoker.h"

#include <any>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace core {

class NotificationCenter {
public:
    // A receiver registered twice for one name receives each post twice.
    void AddReceiver(std::shared_ptr<NotificationReceiver> receiver, const std::string &message);
    // Removes every registration of this receiver (by identity).
    void RemoveReceiver(const std::shared_ptr<NotificationReceiver> &receiver);
    // Removes this receiver's registrations for one name only.
    void RemoveMessageFromReceiver(const std::shared_ptr<NotificationReceiver> &receiver, const std::string &message);
    // Calls every matching receiver with the name as posted. An exception from a
    // receiver ends the delivery and reaches the poster.
    void Post(const std::string &message, const std::any &value);

private:
    std::mutex m_mutex;
    std::vector<NotificationInvoker> Invokers;
};

} // namespace core
