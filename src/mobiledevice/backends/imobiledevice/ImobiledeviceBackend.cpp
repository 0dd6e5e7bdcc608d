#include "mobiledevice/backends/imobiledevice/ImobiledeviceBackend.h"

#include "mobiledevice/backends/imobiledevice/Owners.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>
#include <usbmuxd.h>

#include <QLoggingCategory>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcImobile, "velistra.mobiledevice.imobiledevice")

namespace mobiledevice {

namespace {

using namespace imobile;

constexpr const char *kLabel = "Velistra";

// lockdownd's errors are negative and would collide with -1 ("not available"); the pairing
// failures become kNotPaired, the rest a range of their own.
Status fromLockdown(lockdownd_error_t error)
{
    switch (error) {
    case LOCKDOWN_E_SUCCESS:
        return kSuccess;
    case LOCKDOWN_E_INVALID_HOST_ID:
    case LOCKDOWN_E_PAIRING_FAILED:
    case LOCKDOWN_E_INVALID_CONF:
    case LOCKDOWN_E_PASSWORD_PROTECTED:
    case LOCKDOWN_E_USER_DENIED_PAIRING:
    case LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING:
        return kNotPaired;
    case LOCKDOWN_E_PLIST_ERROR:
    case LOCKDOWN_E_SSL_ERROR:
    case LOCKDOWN_E_DICT_ERROR:
    case LOCKDOWN_E_MUX_ERROR:
    case LOCKDOWN_E_INVALID_RESPONSE:
        return kGarbledReply; // a reply cut short or unreadable
    default:
        return 2000 - static_cast<Status>(error);
    }
}

Status fromAfc(afc_error_t error)
{
    if (error == AFC_E_SUCCESS)
        return kSuccess;
    if (error == AFC_E_OBJECT_NOT_FOUND)
        return kObjectNotFound;
    return error > 0 ? 3000 + static_cast<Status>(error) : kDeviceFailed;
}

// The pairing record usbmuxd keeps for the device, or null.
Plist readPairRecord(const std::string &udid)
{
    char *raw = nullptr;
    uint32_t size = 0;
    const int ret = usbmuxd_read_pair_record(udid.c_str(), &raw, &size);
    CString data(raw);
    if (ret < 0 || !data || size == 0)
        return nullptr;
    plist_t parsed = nullptr;
    plist_from_memory(data.get(), size, &parsed);
    Plist record(parsed);
    if (!record || plist_get_node_type(record.get()) != PLIST_DICT)
        return nullptr;
    return record;
}

// Where libusbmuxd reaches usbmuxd: USBMUXD_SOCKET_ADDRESS "UNIX:<path>" or "<host>:<port>", else
// its one socket.
struct SocketAddress {
    bool unixSocket = true;
    std::string path = "/var/run/usbmuxd";
};

SocketAddress socketAddress()
{
    SocketAddress address;
    if (const char *value = std::getenv("USBMUXD_SOCKET_ADDRESS"); value && *value) {
        if (std::strncmp(value, "UNIX:", 5) != 0)
            address.unixSocket = false;
        else if (value[5] != '\0')
            address.path = value + 5;
    }
    return address;
}

// Which socket file stands at the path: a usbmuxd that exits and starts again makes a new one.
struct SocketIdentity {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t changed = 0; // ctime in nanoseconds: an inode number may be used again
    bool operator==(const SocketIdentity &) const = default;
};

SocketIdentity identify(const SocketAddress &address)
{
    SocketIdentity identity;
    if (!address.unixSocket) {
        identity.present = true; // a TCP address: only libusbmuxd's own retries can tell
        return identity;
    }
    struct stat st {};
    if (::stat(address.path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return identity;
    identity.present = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.changed = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return identity;
}

// Shuts down (without closing, so no descriptor number is freed under its user) every socket of
// this process that is connected to usbmuxd's socket: each lockdown, service and AFC connection
// goes through one. A request blocked on a device that never answers then fails at once;
// libimobiledevice itself offers no way to cancel one.
void shutDownUsbmuxdSockets(const SocketAddress &address)
{
    if (!address.unixSocket)
        return;
    struct stat target {};
    const bool targetKnown = ::stat(address.path.c_str(), &target) == 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        char *digitsEnd = nullptr;
        const long fd = std::strtol(name.c_str(), &digitsEnd, 10);
        if (name.empty() || *digitsEnd != '\0' || fd < 0)
            continue;
        struct stat st {};
        if (::fstat(int(fd), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_un peer{};
        socklen_t length = sizeof(peer);
        if (::getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &length) != 0 || peer.sun_family != AF_UNIX ||
            length <= offsetof(sockaddr_un, sun_path))
            continue;
        const std::string peerPath(peer.sun_path, strnlen(peer.sun_path, length - offsetof(sockaddr_un, sun_path)));
        struct stat peerStat {};
        const bool same =
            peerPath == address.path || (targetKnown && !peerPath.empty() && ::stat(peerPath.c_str(), &peerStat) == 0 &&
                                         peerStat.st_dev == target.st_dev && peerStat.st_ino == target.st_ino);
        if (same)
            ::shutdown(int(fd), SHUT_RDWR);
    }
}

// The product version as libimobiledevice reads it: at least "major.minor", else unknown (0).
int majorVersion(const std::string &version)
{
    int parts[3] = {0, 0, 0};
    if (std::sscanf(version.c_str(), "%d.%d.%d", &parts[0], &parts[1], &parts[2]) < 2)
        return 0;
    return parts[0];
}

std::string stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char *raw = nullptr;
    plist_get_string_val(node, &raw);
    const CString text(raw);
    return text ? std::string(text.get()) : std::string();
}

class ImobileAfc : public AfcLink {
public:
    ImobileAfc(Device device, Afc client) : m_device(std::move(device)), m_client(std::move(client)) {}

    Status fileInfo(const std::string &path, FileInfoDictionary &info) override
    {
        char **raw = nullptr;
        const afc_error_t error = afc_get_file_info(m_client.get(), path.c_str(), &raw);
        const AfcDictionary list(raw);
        if (error != AFC_E_SUCCESS)
            return fromAfc(error);
        for (char **p = list.get(); p && p[0] && p[1]; p += 2)
            info.insert_or_assign(p[0], p[1]);
        return kSuccess;
    }

    Status readDirectory(const std::string &path, std::vector<std::string> &names) override
    {
        char **raw = nullptr;
        const afc_error_t error = afc_read_directory(m_client.get(), path.c_str(), &raw);
        const AfcDictionary list(raw);
        if (error != AFC_E_SUCCESS)
            return fromAfc(error);
        for (char **p = list.get(); p && *p; ++p)
            names.emplace_back(*p);
        return kSuccess;
    }

    Status fileOpenReadOnly(const std::string &path, std::uint64_t &handle) override
    {
        handle = 0;
        return fromAfc(afc_file_open(m_client.get(), path.c_str(), AFC_FOPEN_RDONLY, &handle));
    }

    Status fileRead(std::uint64_t handle, std::byte *buffer, std::uint32_t &length) override
    {
        uint32_t read = 0;
        const afc_error_t error =
            afc_file_read(m_client.get(), handle, reinterpret_cast<char *>(buffer), length, &read);
        length = error == AFC_E_SUCCESS ? read : 0;
        return fromAfc(error);
    }

    Status fileClose(std::uint64_t handle) override { return fromAfc(afc_file_close(m_client.get(), handle)); }

private:
    Device m_device; // declared first, so it is freed after the client
    Afc m_client;
};

// Set once the run ends: every connection made after it is refused, so none escapes the cut.
using ClosingFlag = std::shared_ptr<std::atomic<bool>>;

class ImobileService : public ServiceLink {
public:
    ImobileService(Device device, ServiceDescriptor descriptor, ClosingFlag closing)
        : m_device(std::move(device)), m_descriptor(std::move(descriptor)), m_closing(std::move(closing))
    {
    }

    Status openAfc(std::unique_ptr<AfcLink> &connection) override
    {
        afc_client_t raw = nullptr;
        const afc_error_t error = afc_client_new(m_device.get(), m_descriptor.get(), &raw);
        Afc client(raw);
        if (error != AFC_E_SUCCESS || !client) {
            qCWarning(lcImobile) << "afc_client_new failed:" << error;
            return error != AFC_E_SUCCESS ? fromAfc(error) : kDeviceFailed;
        }
        if (m_closing->load())
            return kConnectionClosed;
        connection = std::make_unique<ImobileAfc>(m_device, std::move(client));
        return kSuccess;
    }

private:
    Device m_device;
    ServiceDescriptor m_descriptor;
    ClosingFlag m_closing;
};

class ImobileDevice : public DeviceLink {
public:
    ImobileDevice(std::string udid, Device device, Lockdown lockdown, ClosingFlag closing)
        : m_udid(std::move(udid)), m_device(std::move(device)), m_lockdown(std::move(lockdown)),
          m_closing(std::move(closing))
    {
    }

    Status isPaired() override { return readPairRecord(m_udid) ? 1 : 0; }

    Status validatePairing() override
    {
        // As libimobiledevice does: only a device before version 7 is asked to validate the
        // pairing; later ones refuse the request (from version 11 on) and show a pairing that no
        // longer holds by refusing the session instead.
        plist_t rawVersion = nullptr;
        lockdownd_get_value(m_lockdown.get(), nullptr, "ProductVersion", &rawVersion);
        const Plist version(rawVersion);
        if (majorVersion(stringValue(version.get())) >= 7)
            return kSuccess;
        // With no record given, lockdownd_validate_pair reads the one usbmuxd keeps and fails
        // when there is none; it never pairs.
        const lockdownd_error_t error = lockdownd_validate_pair(m_lockdown.get(), nullptr);
        if (error != LOCKDOWN_E_SUCCESS)
            qCWarning(lcImobile) << "lockdownd_validate_pair failed:" << error << m_udid.c_str();
        return fromLockdown(error);
    }

    Status startSession() override
    {
        const Plist record = readPairRecord(m_udid);
        const std::string hostId = record ? stringValue(plist_dict_get_item(record.get(), "HostID")) : std::string();
        if (hostId.empty())
            return kNotPaired;
        char *rawSession = nullptr;
        int sslEnabled = 0;
        const lockdownd_error_t error =
            lockdownd_start_session(m_lockdown.get(), hostId.c_str(), &rawSession, &sslEnabled);
        const CString session(rawSession);
        if (error != LOCKDOWN_E_SUCCESS)
            qCWarning(lcImobile) << "lockdownd_start_session failed:" << error << m_udid.c_str();
        return fromLockdown(error);
    }

    Status copyValue(const std::string &key, std::string &value) override
    {
        plist_t raw = nullptr;
        const lockdownd_error_t error = lockdownd_get_value(m_lockdown.get(), nullptr, key.c_str(), &raw);
        const Plist node(raw);
        if (error != LOCKDOWN_E_SUCCESS)
            return fromLockdown(error);
        value = stringValue(node.get());
        return kSuccess;
    }

    Status startService(const std::string &name, std::unique_ptr<ServiceLink> &service) override
    {
        lockdownd_service_descriptor_t raw = nullptr;
        const lockdownd_error_t error = lockdownd_start_service(m_lockdown.get(), name.c_str(), &raw);
        ServiceDescriptor descriptor(raw);
        if (error != LOCKDOWN_E_SUCCESS || !descriptor) {
            qCWarning(lcImobile) << "lockdownd_start_service" << name.c_str() << "failed:" << error;
            return error != LOCKDOWN_E_SUCCESS ? fromLockdown(error) : kDeviceFailed;
        }
        service = std::make_unique<ImobileService>(m_device, std::move(descriptor), m_closing);
        return kSuccess;
    }

private:
    std::string m_udid;
    Device m_device; // declared before the client, so it is freed after it
    Lockdown m_lockdown;
    ClosingFlag m_closing;
};

class ImobiledeviceBackend : public Backend {
public:
    explicit ImobiledeviceBackend(std::vector<std::filesystem::path> usbmuxdPrograms)
        : m_usbmuxdPrograms(std::move(usbmuxdPrograms))
    {
    }
    ~ImobiledeviceBackend() override { unsubscribe(); }

    std::string whatIsMissing() override
    {
        // A usbmuxd that is installed but idle is the ordinary state of a desktop without a phone:
        // udev starts it when one is plugged in. Only a usbmuxd that cannot come up is missing.
        const SocketAddress address = socketAddress();
        if (identify(address).present)
            return {};
        for (const auto &program : m_usbmuxdPrograms)
            if (::access(program.c_str(), X_OK) == 0)
                return {};
        return "usbmuxd Service";
    }

    Status subscribe(NotificationCallback callback) override
    {
        std::lock_guard lock(m_mutex);
        {
            std::lock_guard callbackLock(m_callbackMutex);
            m_callback = std::move(callback);
        }
        if (!m_watcher.joinable()) {
            m_stopWatching = false;
            m_watcher = std::thread([this] { watch(); });
        }
        return kSuccess;
    }

    Status unsubscribe() override
    {
        std::lock_guard lock(m_mutex);
        if (m_watcher.joinable()) {
            {
                std::lock_guard watchLock(m_watchMutex);
                m_stopWatching = true;
            }
            m_wake.notify_all();
            m_watcher.join(); // it ends the libusbmuxd subscription, whose thread it joins
        }
        std::lock_guard callbackLock(m_callbackMutex);
        m_callback = nullptr;
        return kSuccess;
    }

    Status connect(const std::string &deviceId, std::unique_ptr<DeviceLink> &link) override
    {
        if (m_closing->load())
            return kConnectionClosed;
        idevice_t rawDevice = nullptr;
        const idevice_error_t deviceError =
            idevice_new_with_options(&rawDevice, deviceId.c_str(), IDEVICE_LOOKUP_USBMUX);
        Device device(rawDevice, IdeviceFree());
        if (deviceError != IDEVICE_E_SUCCESS || !rawDevice) {
            qCWarning(lcImobile) << "idevice_new failed:" << deviceError << deviceId.c_str();
            return kDeviceFailed;
        }
        lockdownd_client_t rawClient = nullptr;
        const lockdownd_error_t error = lockdownd_client_new(device.get(), &rawClient, kLabel);
        Lockdown lockdown(rawClient);
        if (error != LOCKDOWN_E_SUCCESS || !lockdown) {
            qCWarning(lcImobile) << "lockdownd_client_new failed:" << error << deviceId.c_str();
            return error != LOCKDOWN_E_SUCCESS ? fromLockdown(error) : kDeviceFailed;
        }
        if (m_closing->load())
            return kConnectionClosed; // its socket may have come after the cut
        char *rawType = nullptr;
        const lockdownd_error_t typeError = lockdownd_query_type(lockdown.get(), &rawType);
        const CString type(rawType);
        if (typeError != LOCKDOWN_E_SUCCESS) {
            qCWarning(lcImobile) << "lockdownd_query_type failed:" << typeError << deviceId.c_str();
            // The service's first reply could not be read (the library tells no more).
            return typeError == LOCKDOWN_E_UNKNOWN_ERROR ? kGarbledReply : fromLockdown(typeError);
        }
        link = std::make_unique<ImobileDevice>(deviceId, std::move(device), std::move(lockdown), m_closing);
        return kSuccess;
    }

    void cancelAll() override
    {
        m_closing->store(true);
        shutDownUsbmuxdSockets(socketAddress());
    }

private:
    // The watcher's thread: follows usbmuxd's socket as it comes, goes and comes back. libusbmuxd
    // waits for a missing socket only at its own fixed path, and a usbmuxd that started again
    // after it lost the old one is not always found, so a changed socket means a new
    // subscription. Ending a subscription reports every device it knew as removed.
    void watch()
    {
        const SocketAddress address = socketAddress();
        usbmuxd_subscription_context_t context = nullptr;
        SocketIdentity followed;
        bool first = true;
        std::unique_lock lock(m_watchMutex);
        while (!m_stopWatching) {
            lock.unlock();
            const SocketIdentity now = identify(address);
            if (first || !(now == followed)) {
                first = false;
                if (context) {
                    usbmuxd_events_unsubscribe(context);
                    context = nullptr;
                }
                if (now.present && usbmuxd_events_subscribe(&context, &ImobiledeviceBackend::onEvent, this) != 0) {
                    qCWarning(lcImobile) << "usbmuxd_events_subscribe failed";
                    context = nullptr;
                    first = true; // try again
                }
                followed = now;
            }
            lock.lock();
            m_wake.wait_for(lock, kWatchInterval, [this] { return m_stopWatching; });
        }
        lock.unlock();
        if (context)
            usbmuxd_events_unsubscribe(context);
    }

    // libusbmuxd's listening thread (or the watcher's, while it unsubscribes). Copies the event
    // into a value and hands it on; nothing may escape into C. libusbmuxd cancels its thread when
    // the last subscription ends, so the hand-over runs with cancellation off.
    static void onEvent(const usbmuxd_event_t *event, void *userData)
    {
        if (!event || !userData)
            return;
        int oldState = 0;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &oldState);
        auto *self = static_cast<ImobiledeviceBackend *>(userData);
        DeviceNotification notification;
        notification.deviceId.assign(event->device.udid, strnlen(event->device.udid, sizeof(event->device.udid)));
        bool known = true;
        if (event->event == UE_DEVICE_ADD)
            notification.message = NotificationMessage::DeviceConnected;
        else if (event->event == UE_DEVICE_REMOVE)
            notification.message = NotificationMessage::DeviceDisconnected;
        else
            known = false;
        if (known && !notification.deviceId.empty()) {
            try {
                std::lock_guard lock(self->m_callbackMutex);
                if (self->m_callback)
                    self->m_callback(notification);
            } catch (...) {
                qCWarning(lcImobile) << "a device notification could not be passed on";
            }
        }
        pthread_setcancelstate(oldState, nullptr);
    }

    static constexpr auto kWatchInterval = std::chrono::milliseconds(250);

    const std::vector<std::filesystem::path> m_usbmuxdPrograms;
    const ClosingFlag m_closing = std::make_shared<std::atomic<bool>>(false);
    std::mutex m_mutex;         // subscribe and unsubscribe
    std::mutex m_callbackMutex; // the callback against its replacement
    NotificationCallback m_callback;
    std::mutex m_watchMutex;
    std::condition_variable m_wake;
    bool m_stopWatching = false;
    std::thread m_watcher;
};

} // namespace

std::vector<std::filesystem::path> usbmuxdPrograms()
{
    return {"/usr/sbin/usbmuxd", "/usr/bin/usbmuxd", "/sbin/usbmuxd", "/usr/local/sbin/usbmuxd",
            "/usr/local/bin/usbmuxd"};
}

std::shared_ptr<Backend> makeImobiledeviceBackend(std::vector<std::filesystem::path> programs)
{
    // A session's TLS records are written with write(), which raises SIGPIPE on a socket whose
    // device or usbmuxd has gone (a phone unplugged, usbmuxd exiting, the end of the session
    // sent to a device that left): its default action ends the whole program. Ignored, such a
    // write fails with EPIPE, which the library reports as an error.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    return std::make_shared<ImobiledeviceBackend>(std::move(programs));
}

} // namespace mobiledevice
