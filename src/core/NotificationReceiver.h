#pragma once
// Something that receives named notifications from a NotificationCenter,
// synchronously on the posting thread.

#include <any>
#include <string>

namespace core {

class NotificationReceiver {
public:
    virtual ~NotificationReceiver() = default;
    // message: the name as it was posted; value: whatever the poster sent,
    // possibly empty.
    virtual void ReceiveNotification(const std::string &message, const std::any &value) = 0;
};

} // namespace core
