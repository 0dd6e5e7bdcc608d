/*
 * Passes each device and file call on to one backend chosen from the options, and turns what the
 * backend returns into handles the caller keeps. A call first asks for the backend, which is made
 * on first use, then works through the link its handle holds. Handles build on each other: a
 * device starts a service, a service opens a file connection, and the connection opens directories
 * and files. Services and connections keep their device alive, and files keep their connection.
 * One process-wide state, behind its own mutex, holds the options, the backend and whether the
 * missing-software notice was given; devices and connections have separate mutexes, so a slow
 * request does not hold that state.
 */
#include "mobiledevice/MobileDevice.h"

#include "core/Logger.h"
#include "mobiledevice/backends/simulated/SimulatedBackend.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#ifdef VELISTRA_HAVE_IMOBILEDEVICE
#include "mobiledevice/backends/imobiledevice/ImobiledeviceBackend.h"
#endif

#include <atomic>
#include <mutex>

namespace mobiledevice {

// The handles. Each carries a number for the trace, since the trace shows handles, not contents.
class AMDevice {
public:
    // The link must not be null: the calls below use it unchecked, and AMDeviceConnect refuses a
    // null one before it gets here.
    AMDevice(std::string id, std::unique_ptr<DeviceLink> link, std::int64_t number)
        : deviceId(std::move(id)), link(std::move(link)), number(number)
    {
    }
    const std::string deviceId;
    std::mutex mutex; // one lockdown request at a time
    std::unique_ptr<DeviceLink> link;
    const std::int64_t number;
};

// Members are destroyed in reverse order of declaration, so the link goes before this handle's
// hold on the device is dropped. Keep device declared first.
class AMService {
public:
    AMService(std::shared_ptr<AMDevice> device, std::unique_ptr<ServiceLink> link, std::int64_t number)
        : device(std::move(device)), link(std::move(link)), number(number)
    {
    }
    std::shared_ptr<AMDevice> device; // the service's socket needs its device
    std::unique_ptr<ServiceLink> link;
    const std::int64_t number;
};

// A link pointer taken from usable() stays valid until the mutex is released, since both settle()
// and AFCConnectionClose change the link only while holding it. A call therefore takes the lock,
// asks usable(), makes its request and ends with settle().
class AFCConnection {
public:
    AFCConnection(std::shared_ptr<AMDevice> device, std::unique_ptr<AfcLink> link, std::int64_t number)
        : device(std::move(device)), link(std::move(link)), number(number)
    {
    }
    std::mutex mutex;                 // serialises the calls, and closing against them
    std::shared_ptr<AMDevice> device; // the connection's socket needs its device
    std::unique_ptr<AfcLink> link;    // null once closed
    // Set by a close that found a call under way (a device that stopped answering can hold
    // one for as long as its library waits); that call frees the link when it returns.
    std::atomic<bool> closed{false};
    const std::int64_t number;

    // The link for a call made under the lock; null once closed.
    AfcLink *usable() { return closed.load() ? nullptr : link.get(); }
    // After a call, under the lock: a close that came meanwhile takes effect now.
    void settle()
    {
        if (closed.load())
            link.reset();
    }
};

class AFCDirectory {
public:
    std::shared_ptr<AFCConnection> connection;
    // The whole listing, copied when the directory was opened; reading it asks nothing of the
    // device.
    std::vector<std::string> names;
    std::size_t next = 0;
    std::int64_t number = 0;
};

// Not copyable, because two copies would close the same device handle twice.
class AFCFileRef {
public:
    AFCFileRef(std::shared_ptr<AFCConnection> connection, std::uint64_t handle)
        : connection(std::move(connection)), handle(handle)
    {
    }
    // The body runs before the members are destroyed, so the connection is still there for the
    // close. After an explicit close the handle is 0 and this does nothing.
    ~AFCFileRef() { AFCFileRefClose(*this); } // a dropped handle is closed on the device too
    AFCFileRef(const AFCFileRef &) = delete;
    AFCFileRef &operator=(const AFCFileRef &) = delete;

    std::shared_ptr<AFCConnection> connection;
    std::uint64_t handle; // 0 once closed
};

namespace {

// One sequence for devices, services, connections and directories, so a number names one handle in
// the whole trace: connecting, starting a service, opening a connection and listing a folder in a
// fresh run give 1, 2, 3 and 4. It starts at 1 because the trace writes 0 for no handle.
std::atomic<std::int64_t> g_nextNumber{1};

struct BackendState {
    // Guards every field below. It is not recursive, so functions that take it must not be called
    // while it is held.
    std::mutex mutex;
    Options options;
    // Set once a choice was made, even one that gave no backend, so that an unknown name is logged
    // once and not at each call.
    bool chosen = false;
    std::shared_ptr<Backend> backend;
    std::string missing; // why there is no backend
    bool noticeGiven = false;
    std::function<void(const std::string &)> presenter;
};

BackendState &state()
{
    // Made on first use, which the language guarantees happens once even when several threads
    // arrive together.
    static BackendState s;
    return s;
}

// The backend the options name, made on first use.
std::shared_ptr<Backend> backend()
{
    BackendState &s = state();
    std::lock_guard lock(s.mutex);
    if (!s.chosen) {
        s.chosen = true;
        const std::string &name = s.options.backend;
        if (text::equalsIgnoreCase(name, "simulated")) {
            s.backend = makeSimulatedBackend(s.options.simulatedFolder);
        } else if (text::equalsIgnoreCase(name, "imobiledevice")) {
#ifdef VELISTRA_HAVE_IMOBILEDEVICE
            s.backend = makeImobiledeviceBackend();
#else
            s.missing = "libimobiledevice";
#endif
        } else if (!text::equalsIgnoreCase(name, "none")) {
            // Nothing the user could install: a setting to mend, not a notice.
            core::Logger::WriteLog("MobileDevice.Backend", true, "unknown MobileDeviceBackend: " + name);
        }
    }
    // Returned as a shared pointer, so a caller keeps its backend alive even if Configure or
    // UseBackend replaces it meanwhile.
    return s.backend;
}

// The availability test every call makes first, with its trace entry.
std::shared_ptr<Backend> available(const char *functionName)
{
    // Only the presence of a backend is tested. One that exists but reports something missing
    // still passes.
    auto b = backend();
    core::Logger::WriteLog("MobileDevice.DllExists", false, {"functionName", functionName, "ret", b != nullptr});
    return b;
}

// The trace entry is written at every call, the notice given at most once until Configure or
// UseBackend resets it.
void notAvailable(const std::string &missing)
{
    core::Logger::WriteLog("MobileDevice.DllNotInstalledMessage", true, "Dll Does Not Exist");
    std::function<void(const std::string &)> presenter;
    {
        BackendState &s = state();
        std::lock_guard lock(s.mutex);
        if (s.noticeGiven)
            return;
        s.noticeGiven = true;
        // Copied out to be called after the lock is released: NotAvailableMessage takes the same
        // mutex and would deadlock under it, as would a presenter that calls back into these
        // functions.
        presenter = s.presenter;
    }
    if (presenter)
        presenter(NotAvailableMessage(missing));
}

} // namespace

void HandleFree::operator()(AMService *service) const noexcept
{
    delete service;
}
void HandleFree::operator()(AFCDirectory *directory) const noexcept
{
    delete directory;
}
// Deleting the file also closes it on the device, so this can wait for a call under way on the
// same connection.
void HandleFree::operator()(AFCFileRef *file) const noexcept
{
    delete file;
}

std::string NotAvailableMessage(const std::string &missing)
{
    std::string companyEmail;
    {
        BackendState &s = state();
        std::lock_guard lock(s.mutex);
        companyEmail = s.options.companyEmail;
    }
    return "The Required " + missing +
           " Is Not Available To Access The iPhone and iPod Touch.  Please Install It And Try The "
           "Velistra Again.  If You Still Experience Problems, Please Contact Corvane Software (" +
           companyEmail + ")";
}

void SetNotAvailablePresenter(std::function<void(const std::string &message)> presenter)
{
    BackendState &s = state();
    std::lock_guard lock(s.mutex);
    s.presenter = std::move(presenter);
}

Options Options::fromSettings(const platform::Settings &settings)
{
    // Filled by position: the order must match the members of Options, here backend, simulated
    // folder and company email.
    return {settings.text("MobileDeviceBackend"), settings.text("SimulatedHandheldFolder"),
            settings.text("CompanyEmail")};
}

void Configure(Options options)
{
    // Done before the lock is taken, since unsubscribing takes the same mutex, and before the
    // reset, since it needs the old backend to reach its subscription.
    AMDeviceNotificationUnsubscribe();
    BackendState &s = state();
    std::lock_guard lock(s.mutex);
    s.options = std::move(options);
    // The new backend is not made here but by the next call that asks for one. The presenter is
    // kept.
    s.chosen = false;
    s.backend.reset();
    s.missing.clear();
    s.noticeGiven = false;
}

// Puts a ready-made backend in place of the one the options would name. A null one makes the calls
// answer kNotAvailable, and without a notice, since nothing is recorded as missing.
void UseBackend(std::shared_ptr<Backend> backend)
{
    AMDeviceNotificationUnsubscribe();
    BackendState &s = state();
    std::lock_guard lock(s.mutex);
    s.chosen = true;
    s.backend = std::move(backend);
    s.missing.clear();
    s.noticeGiven = false;
}

void CancelAllRequests()
{
    // Read straight from the state, so that cancelling never creates a backend. No device or
    // connection mutex is taken either: a request to be cancelled may be holding one.
    std::shared_ptr<Backend> b;
    {
        std::lock_guard lock(state().mutex);
        b = state().backend;
    }
    if (b)
        b->cancelAll();
}

// Three cases: with "none" there is no backend and nothing missing, so the answer is kNotAvailable
// without a notice; with "imobiledevice" in a build without that library, "libimobiledevice" is
// missing and the notice is given too; with a backend that reports something missing, the notice
// is given and the subscription still goes ahead.
Status AMDeviceNotificationSubscribe(NotificationCallback callback)
{
    auto b = available("AMDeviceNotificationSubscribe");
    std::string missing;
    if (!b) {
        std::lock_guard lock(state().mutex);
        missing = state().missing;
    } else {
        missing = b->whatIsMissing();
    }
    if (!missing.empty())
        notAvailable(missing);
    // Subscribed even then: a usbmuxd installed later in the run is followed when it starts.
    const Status ret = b ? b->subscribe(std::move(callback)) : kNotAvailable;
    core::Logger::WriteLog("MobileDevice.AMDeviceNotificationSubscribe", false,
                           {"callback", "not logged", "unused1", 0, "unused2", 0, "unused3", 0,
                            "am_device_notification_ptr", ret == kSuccess, "ret", ret});
    return ret;
}

Status AMDeviceNotificationUnsubscribe()
{
    std::shared_ptr<Backend> b;
    {
        std::lock_guard lock(state().mutex);
        b = state().backend;
    }
    return b ? b->unsubscribe() : kSuccess;
}

Status AMDeviceConnect(const std::string &deviceId, std::shared_ptr<AMDevice> &device)
{
    auto b = available("AMDeviceConnect");
    if (!b)
        return kNotAvailable;
    // The caller's device is replaced only on success; a failure leaves it as it was.
    std::unique_ptr<DeviceLink> link;
    const Status ret = b->connect(deviceId, link);
    if (ret != kSuccess)
        return ret;
    // Success without a link counts as a failure, which keeps the rule that a device handle has
    // one.
    if (!link)
        return kDeviceFailed;
    device = std::make_shared<AMDevice>(deviceId, std::move(link), g_nextNumber++);
    return kSuccess;
}

// The test looks at the current backend, while the link belongs to the one that made it: after a
// change to "none", a device still held answers kNotAvailable.
Status AMDeviceIsPaired(AMDevice &device)
{
    if (!available("AMDeviceIsPaired"))
        return kNotAvailable;
    std::lock_guard lock(device.mutex);
    return device.link->isPaired();
}

Status AMDeviceValidatePairing(AMDevice &device)
{
    if (!available("AMDeviceValidatePairing"))
        return kNotAvailable;
    std::lock_guard lock(device.mutex);
    return device.link->validatePairing();
}

Status AMDeviceStartSession(AMDevice &device)
{
    if (!available("AMDeviceStartSession"))
        return kNotAvailable;
    std::lock_guard lock(device.mutex);
    return device.link->startSession();
}

Status AMDeviceCopyDeviceIdentifier(AMDevice &device, std::string &identifier)
{
    if (!available("AMDeviceCopyDeviceIdentifier"))
        return kNotAvailable;
    // Needs no lock and no request: the identifier is constant from construction.
    identifier = device.deviceId;
    return kSuccess;
}

Status AMDeviceCopyValue(AMDevice &device, const std::string &key, std::string &value)
{
    value.clear();
    if (!available("AMDeviceCopyValue"))
        return kNotAvailable;
    std::lock_guard lock(device.mutex);
    const Status ret = device.link->copyValue(key, value);
    // Drops whatever the backend may have written before it failed, so a value is only seen with
    // kSuccess.
    if (ret != kSuccess)
        value.clear();
    return ret;
}

// Takes the shared pointer, not a reference to the device, because the new service keeps a share
// of it.
Status AMDeviceStartService(const std::shared_ptr<AMDevice> &device, const std::string &serviceName,
                            AMServiceOwner &service)
{
    if (!available("AMDeviceStartService"))
        return kNotAvailable;
    std::unique_ptr<ServiceLink> link;
    Status ret;
    {
        // Held for the request alone; the handle is made after other requests to the device may go
        // on.
        std::lock_guard lock(device->mutex);
        ret = device->link->startService(serviceName, link);
    }
    if (ret == kSuccess && !link)
        ret = kDeviceFailed;
    if (ret == kSuccess)
        service.reset(new AMService(device, std::move(link), g_nextNumber++));
    return ret;
}

Status AFCConnectionOpen(AMService &service, std::shared_ptr<AFCConnection> &connection)
{
    Status ret = kNotAvailable;
    std::unique_ptr<AfcLink> link;
    if (available("AFCConnectionOpen")) {
        ret = service.link->openAfc(link);
        if (ret == kSuccess && !link)
            ret = kDeviceFailed;
        // The connection shares the service's device but does not hold the service itself.
        if (ret == kSuccess)
            connection = std::make_shared<AFCConnection>(service.device, std::move(link), g_nextNumber++);
    }
    core::Logger::WriteLog(
        "MobileDevice.AFCConnectionOpen", false,
        {"handle", service.number, "io_timeou", 0, "conn", connection ? connection->number : 0, "ret", ret});
    return ret;
}

Status AFCConnectionClose(AFCConnection &connection)
{
    // Never waits for a call under way: the connection counts as closed at once (later calls
    // fail with kConnectionClosed), and a call that holds it frees the link when it returns.
    connection.closed.store(true);
    std::unique_ptr<AfcLink> closing;
    // The lock lives to the end of this statement. If a call holds the mutex, the try fails,
    // closing stays empty and the link is left to that call's settle(). A second close finds a
    // null link and changes nothing.
    if (std::unique_lock lock(connection.mutex, std::try_to_lock); lock.owns_lock())
        closing = std::move(connection.link);
    closing.reset(); // frees the AFC client outside the lock
    core::Logger::WriteLog("MobileDevice.AFCConnectionClose", false, {"conn", connection.number, "ret", kSuccess});
    return kSuccess;
}

Status AFCFileInfoOpen(AFCConnection &connection, const std::string &path, FileInfoDictionary &info)
{
    info.clear();
    Status ret = kNotAvailable;
    // Tested here without the lock and again by usable() under it, since a close may come while
    // this call waits for its turn.
    if (connection.closed.load()) {
        ret = kConnectionClosed; // never queued behind a call that hangs
    } else if (available("AFCFileInfoOpen")) {
        std::lock_guard lock(connection.mutex);
        AfcLink *link = connection.usable();
        ret = link ? link->fileInfo(path, info) : kConnectionClosed;
        connection.settle();
    }
    if (ret != kSuccess)
        info.clear();
    core::Logger::WriteLog(
        "MobileDevice.AFCFileInfoOpen", false,
        {"conn", connection.number, "path", path, "dict", static_cast<std::int64_t>(info.size()), "ret", ret});
    return ret;
}

Status AFCDirectoryOpen(AFCConnection &connection, const std::string &path, AFCDirectoryOwner &directory)
{
    Status ret = kNotAvailable;
    std::vector<std::string> names;
    if (connection.closed.load()) {
        ret = kConnectionClosed;
    } else if (available("AFCDirectoryOpen")) {
        std::lock_guard lock(connection.mutex);
        AfcLink *link = connection.usable();
        ret = link ? link->readDirectory(path, names) : kConnectionClosed;
        connection.settle();
    }
    std::int64_t dir = 0;
    if (ret == kSuccess) {
        // Replaces the caller's listing only on success. A failed open leaves it alone and is
        // traced with dir 0.
        directory.reset(new AFCDirectory);
        directory->names = std::move(names);
        directory->number = dir = g_nextNumber++;
    }
    core::Logger::WriteLog("MobileDevice.AFCDirectoryOpen", false,
                           {"conn", connection.number, "path", path, "dir", dir, "ret", ret});
    return ret;
}

// The end is an empty name with kSuccess: a listing of two names gives them in the first two
// reads, and the third and later reads give the empty name. It does not use the connection, so a
// listing can be read on after that is closed. The position moves without a lock, so one listing
// must not be read by two threads at once.
Status AFCDirectoryRead(AFCDirectory &directory, std::string &name)
{
    name.clear();
    Status ret = kNotAvailable;
    if (available("AFCDirectoryRead")) {
        ret = kSuccess;
        if (directory.next < directory.names.size())
            name = directory.names[directory.next++];
    }
    core::Logger::WriteLog("MobileDevice.AFCDirectoryRead", false,
                           {"conn", 0, "dir", directory.number, "dirent", name, "ret", ret});
    return ret;
}

Status AFCFileRefOpen(const std::shared_ptr<AFCConnection> &connection, const std::string &path, AFCFileOwner &file)
{
    Status ret = kNotAvailable;
    std::uint64_t handle = 0;
    if (connection->closed.load()) {
        ret = kConnectionClosed;
    } else if (available("AFCFileRefOpen")) {
        std::lock_guard lock(connection->mutex);
        AfcLink *link = connection->usable();
        ret = link ? link->fileOpenReadOnly(path, handle) : kConnectionClosed;
        // 0 marks a closed file here, so a backend's 0 cannot be kept as an open one.
        if (ret == kSuccess && handle == 0)
            ret = kDeviceFailed;
        connection->settle();
    }
    if (ret != kSuccess)
        handle = 0;
    core::Logger::WriteLog("MobileDevice.AFCFileRefOpen", false,
                           {"conn", connection->number, "path", path, "mode", "read-only", "unknown", 0, "handle",
                            static_cast<std::int64_t>(handle), "ret", ret});
    // Must stay outside the lock: reset destroys a file the caller's owner already held, whose
    // destructor closes it and takes its connection's mutex. On the same connection that would
    // deadlock.
    if (ret == kSuccess)
        file.reset(new AFCFileRef(connection, handle));
    return ret;
}

Status AFCFileRefRead(AFCFileRef &file, std::byte *buffer, std::uint32_t &length)
{
    // The length goes in as the buffer's size and comes out as the bytes read. With 4096 wanted,
    // an answer of 1000 is passed on, while 5000 becomes kDeviceFailed with length 0. Failures
    // also give 0, so the status must be checked to tell them from a read that returned no bytes.
    const std::uint32_t wanted = length;
    length = 0;
    Status ret = kNotAvailable;
    if (file.connection->closed.load()) {
        ret = kConnectionClosed;
    } else if (available("AFCFileRefRead")) {
        AFCConnection &connection = *file.connection;
        std::lock_guard lock(connection.mutex);
        AfcLink *link = connection.usable();
        if (!link || file.handle == 0) {
            ret = kConnectionClosed;
        } else {
            length = wanted;
            ret = link->fileRead(file.handle, buffer, length);
            // More than was asked for is no count to trust: the device failed, not the file ended.
            if (ret == kSuccess && length > wanted)
                ret = kDeviceFailed;
            if (ret != kSuccess)
                length = 0;
        }
        connection.settle();
    }
    core::Logger::WriteLog("MobileDevice.AFCFileRefRead", false,
                           {"conn", file.connection ? file.connection->number : 0, "handle",
                            static_cast<std::int64_t>(file.handle), "buffer", "check len", "len",
                            static_cast<std::int64_t>(length), "ret", ret});
    return ret;
}

// Closing twice is harmless, and the destructor relies on it. On a closed connection no request is
// sent and the result is kConnectionClosed.
Status AFCFileRefClose(AFCFileRef &file)
{
    if (file.handle == 0 || !file.connection)
        return kSuccess;
    Status ret = kConnectionClosed;
    if (!file.connection->closed.load()) {
        AFCConnection &connection = *file.connection;
        std::lock_guard lock(connection.mutex);
        if (AfcLink *link = connection.usable())
            ret = link->fileClose(file.handle);
        connection.settle();
    }
    core::Logger::WriteLog(
        "MobileDevice.AFCFileRefClose", false,
        {"conn", file.connection->number, "handle", static_cast<std::int64_t>(file.handle), "ret", ret});
    // Cleared whatever the result, so a failed close is not tried again, and only after the trace
    // entry, which needs the number.
    file.handle = 0;
    return ret;
}

} // namespace mobiledevice
