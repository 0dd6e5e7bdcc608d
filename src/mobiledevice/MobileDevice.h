#pragma once
// The stand-in for the MobileDevice framework: the calls the handheld code makes, each named after
// the framework call it stands for, each returning a Status (0 success, -1 not available) and
// writing its entry to the trace log. Behind them sits one backend, which the application names
// once at start from its context (Configure): "imobiledevice", "simulated" over a folder, or
// "none". The layer is process-wide by nature (the one notification subscription of the run).
//
// Handles are opaque and owned: a handle is freed (its C resources with it) when its owner lets
// go. Any thread may call; calls on one AFC connection are serialised, and closing a connection
// makes every later call on it, and on the files opened through it, fail with kConnectionClosed.
// Closing never waits for a call under way (a device that stopped answering may hold one for as
// long as its library waits): that call ends the connection when it returns.
// There is no write call at all: files open read-only.

#include "mobiledevice/backend/Backend.h"
#include "mobiledevice/backend/Status.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Settings;
}

namespace mobiledevice {

class AMDevice;
class AMService;
class AFCConnection;
class AFCDirectory;
class AFCFileRef;

// Frees a handle (closing a file first); the owner types below use it.
struct HandleFree {
    void operator()(AMService *service) const noexcept;
    void operator()(AFCDirectory *directory) const noexcept;
    void operator()(AFCFileRef *file) const noexcept;
};
using AMServiceOwner = std::unique_ptr<AMService, HandleFree>;
using AFCDirectoryOwner = std::unique_ptr<AFCDirectory, HandleFree>;
using AFCFileOwner = std::unique_ptr<AFCFileRef, HandleFree>;

// --- Device notifications -----------------------------------------------------------------------
// Subscribes the one callback of the run; it is called on the backend's thread. A service that is
// not running yet is waited for. When what the backend needs is not installed at all, the
// not-available notice is given (once per run); -1 when there is no backend (none chosen).
Status AMDeviceNotificationSubscribe(NotificationCallback callback);
// Ends the subscription; 0 at once when there is none. Returns after the last callback.
Status AMDeviceNotificationUnsubscribe();

// --- Connection ----------------------------------------------------------------------------------
Status AMDeviceConnect(const std::string &deviceId, std::shared_ptr<AMDevice> &device);
// Non-zero when the device is paired with this computer.
Status AMDeviceIsPaired(AMDevice &device);
Status AMDeviceValidatePairing(AMDevice &device);
Status AMDeviceStartSession(AMDevice &device);
Status AMDeviceCopyDeviceIdentifier(AMDevice &device, std::string &identifier);
// A device value as whole UTF-8 text; empty when the device gives none.
Status AMDeviceCopyValue(AMDevice &device, const std::string &key, std::string &value);
// The service keeps the device alive.
Status AMDeviceStartService(const std::shared_ptr<AMDevice> &device, const std::string &serviceName,
                            AMServiceOwner &service);

// --- AFC -------------------------------------------------------------------------------------------
Status AFCConnectionOpen(AMService &service, std::shared_ptr<AFCConnection> &connection);
// Closes the connection; files still open through it die with it. A second close does nothing.
Status AFCConnectionClose(AFCConnection &connection);
Status AFCFileInfoOpen(AFCConnection &connection, const std::string &path, FileInfoDictionary &info);
Status AFCDirectoryOpen(AFCConnection &connection, const std::string &path, AFCDirectoryOwner &directory);
// The next entry name; empty at the end (and after a failure).
Status AFCDirectoryRead(AFCDirectory &directory, std::string &name);
// Opens for reading; the only open there is. The file keeps its connection alive.
Status AFCFileRefOpen(const std::shared_ptr<AFCConnection> &connection, const std::string &path, AFCFileOwner &file);
// length: wanted on entry, delivered on return.
Status AFCFileRefRead(AFCFileRef &file, std::byte *buffer, std::uint32_t &length);
// Closes the file; a second close does nothing. Dropping the handle closes it too.
Status AFCFileRefClose(AFCFileRef &file);

// --- The not-available notice ----------------------------------------------------------------------
// The text shown when no backend can serve handhelds; missing names what is lacking.
std::string NotAvailableMessage(const std::string &missing);
// Who shows the notice (the application shows a message box on the GUI thread). It is given at
// most once per run; without a presenter it only goes to the trace.
void SetNotAvailablePresenter(std::function<void(const std::string &message)> presenter);

// --- Backend choice ----------------------------------------------------------------------------------
// How the layer serves handhelds: plain values, read from the application context's settings.
struct Options {
    // "imobiledevice", "simulated" (serving simulatedFolder) or "none"; any letter case.
    std::string backend = "none";
    std::string simulatedFolder;
    // The address the not-available notice asks the user to write to.
    std::string companyEmail;

    // The MobileDeviceBackend, SimulatedHandheldFolder and CompanyEmail settings.
    static Options fromSettings(const platform::Settings &settings);
};
// Forgets the backend (after unsubscribing) and the once-per-run notice; the next call makes the
// backend options names, as at the start of a run. Until the first Configure there is no backend.
void Configure(Options options);
// Serves every later call from backend instead of the one the options name, until the next
// Configure (tests that need a backend made with other options).
void UseBackend(std::shared_ptr<Backend> backend);
// For the end of the run: every device call under way and every later one fails at once with
// kConnectionClosed, so no device (one that never answers included) holds the program.
void CancelAllRequests();

} // namespace mobiledevice
