#pragma once
// One registration of a NotificationCenter: a receiver and the message name it
// wants. A value.

#include "core/NotificationReceiver.h"

#include <memory>
#include <string>

namespace core {

class NotificationInvoker {
public:
    NotificationInvoker(std::shared_ptr<NotificationReceiver> receiver, std::string message)
        : pReceiver(std::move(receiver)), pMessage(std::move(message))
    {
    }
    const std::string &Message() const { return pMessage; }
    const std::shared_ptr<NotificationReceiver> &Receiver() const { return pReceiver; }

private:
    std::shared_ptr<NotificationReceiver> pReceiver;
    std::string pMessage;
};

} // namespace core
