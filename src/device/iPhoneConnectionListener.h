#pragma once
// Turns the MobileDevice stand-in's device notifications into connected iPhone objects and
// announces them: "Connected" with the iPhone once a handheld is connected (or, not paired with
// this computer, without a session or with lockdown answers cut short, listed with its reason in
// ConnectionProblem and not
// connected), "Disconnected" with the same iPhone when it leaves. Keeps the list of handhelds in
// order of arrival.
//
// One subscription, one list and one subject for the whole program (all class-wide). Notifications
// arrive on the backend's thread and are queued to the GUI thread; each arrival's connection
// sequence runs on a worker of its own; the list changes and the notifications happen on the GUI
// thread only. Every operation here is for the GUI thread.

#include "core/Subject.h"
#include "device/iPhone.h"

#include <memory>
#include <string>
#include <vector>

class iPhoneConnectionListener : public core::Subject {
public:
    // The one subject observers register with; made on first use.
    static iPhoneConnectionListener &Instance();

    // Registers the observer; then, when not listening, starts listening with Standard access.
    // When handhelds cannot be served, the not-available notice is given (once per run).
    void AddObserver(std::shared_ptr<core::IObserver> observer, const std::string &eventName) override;

    // Later arrivals use access, also when already listening.
    static void ListenForEvents(iPhone::FileSystemAccess access);
    static bool IsListening();
    static void StopListeningForEvents();
    // The listed handhelds, in order of arrival.
    static std::vector<std::shared_ptr<iPhone>> Connections();
    // For the end of the run: stops listening, cancels every device request (a device that never
    // answers holds nothing), waits for the connections under way, closes every listed handheld's
    // connection and empties the list. Observers are not told. The backend serves no more
    // requests (until a test reloads it).
    static void Shutdown();

private:
    iPhoneConnectionListener() = default;
};
