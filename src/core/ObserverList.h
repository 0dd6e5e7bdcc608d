#pragma once
// The observers of one event name of one Subject, newest first. Used only by
// Subject; lives on its subject's thread.

#include "core/IObserver.h"

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace core {

class ObserverList {
public:
    ObserverList(std::string eventName, Subject &fromWho);

    // Puts the observer in front of every earlier one; an observer added twice is
    // called twice.
    void AddNewObserver(std::shared_ptr<IObserver> observer);
    // Calls the observers, newest first, until one answers true. The delivery
    // works on the observers registered when it began: one added meanwhile hears
    // the next message, not this one, and nobody is called twice. An exception
    // from an observer ends the delivery and passes to the caller.
    void NotifyObservers(const std::any &value);

private:
    std::string mEventName;
    Subject &mFromWho;
    std::vector<std::shared_ptr<IObserver>> mObserverList;
};

} // namespace core
