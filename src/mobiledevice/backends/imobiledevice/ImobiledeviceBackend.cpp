#include "mobiledevice/backends/imobiledevice/ImobiledeviceBackend.h"

#include "mobiledevice/backends/imobiledevice/Owners.h"

#include <sys/stat.h>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>
#include <usbmuxd.h>

#include <QLoggingCategory>

#include <cstdlib>
#include <cstring>
#include <mutex>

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

class ImobileService : public ServiceLink {
public:
    ImobileService(Device device, ServiceDescriptor descriptor)
        : m_device(std::move(device)), m_descriptor(std::move(descriptor))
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
        connection = std::make_unique<ImobileAfc>(m_device, std::move(client));
        return kSuccess;
    }

private:
    Device m_device;
    ServiceDescriptor m_descriptor;
};

class ImobileDevice : public DeviceLink {
public:
    ImobileDevice(std::string udid, Device device, Lockdown lockdown)
        : m_udid(std::move(udid)), m_device(std::move(device)), m_lockdown(std::move(lockdown))
    {
    }

    Status isPaired() override { return readPairRecord(m_udid) ? 1 : 0; }

    Status validatePairing() override
    {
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
        service = std::make_unique<ImobileService>(m_device, std::move(descriptor));
        return kSuccess;
    }

private:
    std::string m_udid;
    Device m_device; // declared before the client, so it is freed after it
    Lockdown m_lockdown;
};

class ImobiledeviceBackend : public Backend {
public:
    ~ImobiledeviceBackend() override { unsubscribe(); }

    std::string whatIsMissing() override
    {
        std::string socketPath = "/var/run/usbmuxd";
        if (const char *address = std::getenv("USBMUXD_SOCKET_ADDRESS"); address && *address) {
            if (std::strncmp(address, "UNIX:", 5) != 0)
                return {}; // a TCP address: only a connection can tell
            socketPath = address + 5;
        }
        struct stat st {};
        if (::stat(socketPath.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
            return "usbmuxd Service";
        return {};
    }

    Status subscribe(NotificationCallback callback) override
    {
        std::lock_guard lock(m_mutex);
        if (m_subscribed)
            idevice_event_unsubscribe();
        m_callback = std::move(callback);
        const idevice_error_t error = idevice_event_subscribe(&ImobiledeviceBackend::onEvent, this);
        m_subscribed = error == IDEVICE_E_SUCCESS;
        if (!m_subscribed) {
            qCWarning(lcImobile) << "idevice_event_subscribe failed:" << error;
            m_callback = nullptr;
            return kDeviceFailed;
        }
        return kSuccess;
    }

    Status unsubscribe() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_subscribed)
            return kSuccess;
        // libusbmuxd joins its listening thread here, so no callback comes after it returns.
        const idevice_error_t error = idevice_event_unsubscribe();
        m_subscribed = false;
        std::lock_guard callbackLock(m_callbackMutex);
        m_callback = nullptr;
        return error == IDEVICE_E_SUCCESS ? kSuccess : kDeviceFailed;
    }

    Status connect(const std::string &deviceId, std::unique_ptr<DeviceLink> &link) override
    {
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
        char *rawType = nullptr;
        const lockdownd_error_t typeError = lockdownd_query_type(lockdown.get(), &rawType);
        const CString type(rawType);
        if (typeError != LOCKDOWN_E_SUCCESS)
            return fromLockdown(typeError);
        link = std::make_unique<ImobileDevice>(deviceId, std::move(device), std::move(lockdown));
        return kSuccess;
    }

private:
    // libusbmuxd's listening thread. Copies the event into a value and hands it on; nothing may
    // escape into C.
    static void onEvent(const idevice_event_t *event, void *userData)
    {
        if (!event || !event->udid || !userData)
            return;
        auto *self = static_cast<ImobiledeviceBackend *>(userData);
        DeviceNotification notification;
        notification.deviceId = event->udid;
        if (event->event == IDEVICE_DEVICE_ADD)
            notification.message = NotificationMessage::DeviceConnected;
        else if (event->event == IDEVICE_DEVICE_REMOVE)
            notification.message = NotificationMessage::DeviceDisconnected;
        else
            return;
        try {
            std::lock_guard lock(self->m_callbackMutex);
            if (self->m_callback)
                self->m_callback(notification);
        } catch (...) {
            qCWarning(lcImobile) << "a device notification could not be passed on";
        }
    }

    std::mutex m_mutex;         // subscribe and unsubscribe
    std::mutex m_callbackMutex; // the callback against its replacement
    NotificationCallback m_callback;
    bool m_subscribed = false;
};

} // namespace

std::shared_ptr<Backend> makeImobiledeviceBackend()
{
    return std::make_shared<ImobiledeviceBackend>();
}

} // namespace mobiledevice
