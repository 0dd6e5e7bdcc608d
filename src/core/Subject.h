#pragma once
// Synchronous observers keyed by event name (compared without regard to case).
// Device detection announces "Connected" and "Disconnected" through it. A
// subject holds its observers until it goes; nothing removes them. Not
// synchronised: a subject is used on one thread (the GUI thread in the
// program).

#include "core/IObserver.h"
#include "core/ObserverList.h"
#include "platform/Text.h"

#include <any>
#include <map>
#include <memory>
#include <string>

namespace core {

class Subject {
public:
    Subject() = default;
    virtual ~Subject() = default;
    Subject(const Subject &) = delete;
    Subject &operator=(const Subject &) = delete;

    // Delivers value to the observers of eventName, newest registration first,
    // until one answers true. Nothing happens when nobody registered for the
    // name.
    virtual void NotifyObservers(const std::string &eventName, const std::any &value);
    // Registers a (non-null) observer for one event name.
    virtual void AddObserver(std::shared_ptr<IObserver> observer, const std::string &eventName);

private:
    std::map<std::string, std::unique_ptr<ObserverList>, text::LessIgnoreCase> mObserverLists;
};

} // namespace core
