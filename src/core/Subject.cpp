/*
 * Subject finds or creates the list for an event name, and that list calls its observers with the
 * subject and the name.
 */
#include "core/Subject.h"

#include <stdexcept>

namespace core {

ObserverList::ObserverList(std::string eventName, Subject &fromWho)
    : mEventName(std::move(eventName)), mFromWho(fromWho)
{
}

void ObserverList::AddNewObserver(std::shared_ptr<IObserver> observer)
{
    mObserverList.insert(mObserverList.begin(), std::move(observer));
}

void ObserverList::NotifyObservers(const std::any &value)
{
    // The copy keeps the loop valid when an observer registers another one for this name during
    // the call.
    const auto observers = mObserverList;
    for (const auto &observer : observers)
        if (observer->Notify(mFromWho, mEventName, value))
            return;
}

void Subject::AddObserver(std::shared_ptr<IObserver> observer, const std::string &eventName)
{
    if (!observer)
        throw std::invalid_argument("Subject::AddObserver needs an observer");
    // The first registration's spelling of the name is what observers later receive.
    auto &list = mObserverLists[eventName];
    if (!list)
        list = std::make_unique<ObserverList>(eventName, *this);
    list->AddNewObserver(std::move(observer));
}

void Subject::NotifyObservers(const std::string &eventName, const std::any &value)
{
    const auto it = mObserverLists.find(eventName);
    if (it != mObserverLists.end())
        it->second->NotifyObservers(value);
}

} // namespace core
