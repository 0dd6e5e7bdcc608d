#include "device/iPhoneConnectionListener.h"

#include "mobiledevice/MobileDevice.h"
#include "platform/Ui.h"

#include <QLoggingCategory>

#include <algorithm>
#include <list>

Q_LOGGING_CATEGORY(lcDetection, "velistra.device.detection")

namespace md = mobiledevice;

namespace {

// A connection sequence under way on its worker.
struct Arrival {
    std::uint64_t number = 0;
    std::shared_ptr<iPhone> phone;
    std::unique_ptr<ui::Worker> worker;
    bool left = false; // the device went before its sequence ended
};

// The class-wide state; touched on the GUI thread only.
struct State {
    bool listening = false;
    iPhone::FileSystemAccess access = iPhone::FileSystemAccess::Standard;
    std::vector<std::shared_ptr<iPhone>> connections;
    std::list<Arrival> arrivals;
    std::uint64_t nextArrival = 1;
    std::uint64_t generation = 0; // a new subscription drops what the old one queued
};

State &state()
{
    static State s;
    return s;
}

void notify(const char *eventName, const std::shared_ptr<iPhone> &phone)
{
    iPhoneConnectionListener::Instance().NotifyObservers(eventName, std::any(phone));
}

// GUI thread: a connection sequence ended.
void finishArrival(std::uint64_t number, bool connected)
{
    State &s = state();
    const auto it =
        std::find_if(s.arrivals.begin(), s.arrivals.end(), [&](const Arrival &a) { return a.number == number; });
    if (it == s.arrivals.end())
        return; // ended by Shutdown
    it->worker->join();
    const std::shared_ptr<iPhone> phone = it->phone;
    const bool left = it->left;
    s.arrivals.erase(it);
    // A handheld that is not paired, whose session did not start, or whose lockdown answers came
    // cut short or garbled, is listed too, with its reason, so the user learns what to do.
    if (left || !(connected || phone->ListedWithProblem())) {
        phone->CloseConnection();
        return;
    }
    s.connections.push_back(phone);
    notify("Connected", phone);
}

void arrived(const std::string &deviceId)
{
    State &s = state();
    const bool known = std::any_of(s.connections.begin(), s.connections.end(),
                                   [&](const auto &p) { return p->DeviceHandle() == deviceId; }) ||
                       std::any_of(s.arrivals.begin(), s.arrivals.end(),
                                   [&](const Arrival &a) { return !a.left && a.phone->DeviceHandle() == deviceId; });
    if (known)
        return; // one connection per arrival
    Arrival &arrival = s.arrivals.emplace_back();
    arrival.number = s.nextArrival++;
    arrival.phone = std::make_shared<iPhone>(deviceId, s.access);
    arrival.worker = std::make_unique<ui::Worker>();
    arrival.worker->start([phone = arrival.phone, number = arrival.number](ui::Worker &worker) {
        const bool connected = phone->ConnectToDevice(worker.stopFlag()).ok();
        ui::post([number, connected] { finishArrival(number, connected); });
    });
}

void left(const std::string &deviceId)
{
    State &s = state();
    for (Arrival &arrival : s.arrivals) {
        if (arrival.phone->DeviceHandle() == deviceId) {
            arrival.left = true;
            arrival.worker->requestStop();
        }
    }
    const auto it = std::find_if(s.connections.begin(), s.connections.end(),
                                 [&](const auto &p) { return p->DeviceHandle() == deviceId; });
    if (it == s.connections.end())
        return;
    const std::shared_ptr<iPhone> phone = *it;
    s.connections.erase(it);
    phone->CloseConnection();
    notify("Disconnected", phone);
}

} // namespace

iPhoneConnectionListener &iPhoneConnectionListener::Instance()
{
    static iPhoneConnectionListener subject;
    return subject;
}

void iPhoneConnectionListener::AddObserver(std::shared_ptr<core::IObserver> observer, const std::string &eventName)
{
    core::Subject::AddObserver(std::move(observer), eventName);
    if (!IsListening())
        ListenForEvents(iPhone::FileSystemAccess::Standard);
}

void iPhoneConnectionListener::ListenForEvents(iPhone::FileSystemAccess access)
{
    ui::assertGuiThread();
    State &s = state();
    s.access = access;
    if (s.listening)
        return;
    const std::uint64_t generation = ++s.generation;
    // Called on the backend's thread: copy, post, nothing else.
    const md::Status status = md::AMDeviceNotificationSubscribe([generation](const md::DeviceNotification &n) {
        ui::post([generation, n] {
            if (generation != state().generation)
                return;
            if (n.message == md::NotificationMessage::DeviceConnected)
                arrived(n.deviceId);
            else if (n.message == md::NotificationMessage::DeviceDisconnected)
                left(n.deviceId);
        });
    });
    s.listening = status == md::kSuccess;
    if (!s.listening)
        qCWarning(lcDetection) << "handhelds are not detected: status" << status;
}

bool iPhoneConnectionListener::IsListening()
{
    return state().listening;
}

void iPhoneConnectionListener::StopListeningForEvents()
{
    ui::assertGuiThread();
    md::AMDeviceNotificationUnsubscribe();
    State &s = state();
    s.listening = false;
    ++s.generation;
}

std::vector<std::shared_ptr<iPhone>> iPhoneConnectionListener::Connections()
{
    return state().connections;
}

void iPhoneConnectionListener::Shutdown()
{
    StopListeningForEvents();
    State &s = state();
    for (Arrival &arrival : s.arrivals)
        arrival.worker->requestStop();
    // A device that never answers would hold a connection sequence (and so the end of the run)
    // for as long as the library waits for a reply.
    md::CancelAllRequests();
    for (Arrival &arrival : s.arrivals) {
        arrival.worker->join();
        arrival.phone->CloseConnection();
    }
    s.arrivals.clear();
    for (const auto &phone : s.connections)
        phone->CloseConnection();
    s.connections.clear();
}
