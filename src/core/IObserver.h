#pragma once
// Something that wants to hear about a Subject's named events. Called
// synchronously on the thread that notifies; returning true ends the delivery
// of that message.

#include <any>
#include <string>

namespace core {

class Subject;

class IObserver {
public:
    virtual ~IObserver() = default;
    // value: whatever the event carries (a volume's folder, a volume name, a
    // handheld …), possibly empty. eventName: the name as the list was first
    // registered.
    virtual bool Notify(Subject &subject, const std::string &eventName, const std::any &value) = 0;
};

} // namespace core
