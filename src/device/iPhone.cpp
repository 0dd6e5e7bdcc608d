/*
 * Connects to a handheld and serves its files over AFC. ConnectToDevice runs connectSteps, which
 * publishes the AFC connection as its last step, and AFCHandle then gives it out. ConvertToiPod
 * requires that success and passes the phone to iPod::Open behind an iPhoneFileSystem. When
 * connecting fails, the words for the user stay in _connectionProblem, which ConvertToiPod returns
 * as its error. _mutex guards the device and connection pointers.
 */
#include "device/iPhone.h"

#include "core/AppHelper.h"
#include "device/iPhoneFile.h"
#include "device/iPhoneFileInfo.h"
#include "device/iPhoneFileSystem.h"
#include "device/iPod.h"
#include "devicefs/CopyIntoPlace.h"
#include "platform/Text.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcPhone, "velistra.device.iphone")

using platform::Error;
using platform::makeError;
namespace md = mobiledevice;

namespace {

// The pause before each of the later device values, as the device wants its reads spaced.
constexpr auto kValuePause = std::chrono::milliseconds(100);

// A handheld's file as the copy loop reads it, one AFC read per call.
class AfcFileSource : public ByteSource {
public:
    // Keeps a reference to the file, so the file must outlive this source.
    AfcFileSource(iPhoneFile &file, std::string path) : m_file(file), m_path(std::move(path)) {}

    platform::Result<std::uint64_t> length() override
    {
        auto length = m_file.Length();
        if (!length)
            return length.error();
        return static_cast<std::uint64_t>(length.value());
    }
    platform::Result<std::size_t> read(std::byte *buffer, std::size_t size) override
    {
        // Read takes a 32-bit signed size. Capping the request at kCopyBlockSize, checked here to
        // fit, keeps the cast exact; a larger request simply gets a shorter read.
        static_assert(iPhone::kCopyBlockSize <= std::numeric_limits<std::int32_t>::max());
        auto read = m_file.Read(buffer, static_cast<std::int32_t>(std::min(size, iPhone::kCopyBlockSize)));
        if (!read)
            return read.error();
        return static_cast<std::size_t>(read.value());
    }
    std::size_t blockSize() const override { return iPhone::kCopyBlockSize; }
    std::string where() const override { return m_path; }

private:
    iPhoneFile &m_file;
    std::string m_path;
};

// kNotAvailable becomes Unavailable and any other status Failed, so callers can tell the two apart
// by code.
Error stepFailed(const std::string &step, md::Status status, const std::string &device)
{
    return makeError(status == md::kNotAvailable ? Error::Code::Unavailable : Error::Code::Failed,
                     step + " failed with status " + std::to_string(status), device);
}

} // namespace

iPhone::iPhone(std::string deviceHandle, FileSystemAccess access)
    : _access(access), _deviceHandle(std::move(deviceHandle))
{
}

iPhone::~iPhone()
{
    CloseConnection();
}

platform::Result<void> iPhone::ConnectToDevice(platform::StopFlag stop)
{
    _isConnecting = true;
    // Cleared before the steps run, so that words from an earlier attempt are not mistaken for
    // this one's reason.
    _connectionProblem.clear();
    _needsPairing = false;
    _listedWithProblem = false;
    auto result = connectSteps(stop);
    if (result) {
        _isConnected = true;
        _isConnecting = false;
    } else {
        qCWarning(lcPhone) << "connection failed:" << result.error().describe().c_str();
        // The general words are used just where connectSteps recorded no closer reason.
        if (_connectionProblem.empty())
            _connectionProblem = "The iPhone or iPod touch could not be connected.";
    }
    return result;
}

// Runs connect, pairing check, session, device values, file service and AFC connection in that
// order, and returns at the first failure that ends the sequence. A return after the connect
// leaves _device set until the next CloseConnection. The reason for the user is recorded here,
// while the returned error carries the technical detail.
platform::Result<void> iPhone::connectSteps(platform::StopFlag stop)
{
    // One connection per device object: a second run starts from a closed connection.
    CloseConnection();
    // A lockdown service whose replies come cut short or unreadable: such a handheld is listed
    // too, with words for the user (its name may be unknown).
    const auto garbled = [&](md::Status s) {
        // Returns true when it has recorded the reason, so the caller knows not to replace it with
        // another one.
        if (s != md::kGarbledReply)
            return false;
        _listedWithProblem = true;
        _connectionProblem = "The iPhone or iPod touch did not answer as expected while it was being connected "
                             "(its replies came cut short). Unlock it, then unplug it and plug it in again.";
        return true;
    };
    std::shared_ptr<md::AMDevice> device;
    if (const md::Status s = md::AMDeviceConnect(_deviceHandle, device); s != md::kSuccess) {
        garbled(s);
        return stepFailed("AMDeviceConnect", s, _deviceHandle);
    }
    {
        std::lock_guard lock(_mutex);
        _device = device;
    }
    // Listed all the same, with the reason; the name is readable without a session, so the user
    // can tell which device it is.
    const auto listWithReason = [&](std::string reason) {
        // The status is ignored: the device is listed even if its name cannot be read.
        md::AMDeviceCopyValue(*device, "DeviceName", _deviceName);
        _listedWithProblem = true;
        _connectionProblem = std::move(reason);
    };
    const std::string notPairedReason =
        "This iPhone or iPod touch is not paired with this computer. Unlock it, pair it once (for example with "
        "\"idevicepair pair\") and plug it in again.";
    // Paired means, as libimobiledevice has it: a pairing record for the device, validated where
    // the device still answers a validation (before version 7), and a session that starts.
    const md::Status paired = md::AMDeviceIsPaired(*device);
    // Starting from kNotPaired means that a device reporting no pairing (0) is refused below
    // without being asked to validate one.
    md::Status validated = md::kNotPaired;
    if (paired != 0 && paired != md::kNotAvailable)
        validated = md::AMDeviceValidatePairing(*device);
    if (validated != md::kSuccess) {
        // Tested before the pairing case, since a garbled reply says nothing about pairing and
        // must not tell the user to pair again.
        if (garbled(validated)) {
            md::AMDeviceCopyValue(*device, "DeviceName", _deviceName);
            return stepFailed("AMDeviceValidatePairing", validated, _deviceHandle);
        }
        // With kNotAvailable the pairing could not be checked, so the device is neither listed nor
        // marked as needing pairing.
        if (validated != md::kNotAvailable) {
            _needsPairing = true;
            listWithReason(notPairedReason);
        }
        return makeError(validated == md::kNotAvailable ? Error::Code::Unavailable : Error::Code::Refused,
                         "the device is not paired with this computer (status " +
                             std::to_string(paired == 0 ? validated : paired) + ")",
                         _deviceHandle);
    }
    // Any status but success ends the sequence: a session that did not start is no session.
    if (const md::Status s = md::AMDeviceStartSession(*device); s != md::kSuccess) {
        if (s == md::kNotPaired) {
            // A pairing record the device no longer knows.
            _needsPairing = true;
            listWithReason(notPairedReason);
            return makeError(Error::Code::Refused, "the device refused this computer's pairing", _deviceHandle);
        }
        // These two statuses add no listing; ConnectToDevice then supplies its general words.
        if (s != md::kNotAvailable && s != md::kConnectionClosed)
            listWithReason("This iPhone or iPod touch did not start a session with this computer (status " +
                           std::to_string(s) + "). Unlock it, then unplug it and plug it in again.");
        return stepFailed("AMDeviceStartSession", s, _deviceHandle);
    }
    md::AMDeviceCopyDeviceIdentifier(*device, _uuid);
    // A value the device does not give reads as "".
    md::AMDeviceCopyValue(*device, "FirmwareVersion", _firmwareVersion);
    // Pairs each key with the member that receives it, so the loop can space the reads and test
    // for a stop between them.
    const std::pair<const char *, std::string *> later[] = {
        {"ProductVersion", &_productVersion}, {"SerialNumber", &_serialNumber}, {"DeviceName", &_deviceName}};
    for (const auto &[key, value] : later) {
        // Three values make at least 300 ms of pauses. Stop is tested after each pause, before the
        // next read, so a stop during a pause is noticed when that pause ends.
        std::this_thread::sleep_for(kValuePause);
        if (platform::stopRequested(stop))
            return makeError(Error::Code::Stopped, "connection stopped", _deviceHandle);
        md::AMDeviceCopyValue(*device, key, *value);
    }

    md::AMServiceOwner service;
    // The starting value counts as a failure, so without Extended access the plain service below
    // is still tried.
    md::Status started = md::kNotAvailable;
    if (_access == FileSystemAccess::Extended)
        started = md::AMDeviceStartService(device, "com.apple.afc2", service);
    // Extended access falls back to the plain service when "com.apple.afc2" does not start. If
    // both fail, the status reported is that of "com.apple.afc".
    if (started != md::kSuccess)
        started = md::AMDeviceStartService(device, "com.apple.afc", service);
    if (started != md::kSuccess) {
        garbled(started);
        return stepFailed("AMDeviceStartService", started, _deviceHandle);
    }
    std::shared_ptr<md::AFCConnection> connection;
    if (const md::Status s = md::AFCConnectionOpen(*service, connection); s != md::kSuccess)
        return stepFailed("AFCConnectionOpen", s, _deviceHandle);
    // Published last, so AFCHandle gives null until all the steps before it have succeeded.
    setConnection(std::move(connection));
    return {};
}

void iPhone::setConnection(std::shared_ptr<md::AFCConnection> connection)
{
    std::lock_guard lock(_mutex);
    _afcHandle = std::move(connection);
}

void iPhone::CloseConnection()
{
    // The pointers are moved out under the lock and the connection is closed after it is released,
    // so a slow close does not block AFCHandle. Moving leaves the members null, which makes a
    // second call harmless: it finds nothing to close.
    std::shared_ptr<md::AFCConnection> connection;
    std::shared_ptr<md::AMDevice> device;
    {
        std::lock_guard lock(_mutex);
        connection = std::move(_afcHandle);
        device = std::move(_device);
    }
    if (connection)
        md::AFCConnectionClose(*connection);
    _isConnected = false;
}

std::shared_ptr<md::AFCConnection> iPhone::AFCHandle() const
{
    // Returns a shared copy, so the connection object outlives a CloseConnection that runs
    // meanwhile, though it is closed by then.
    std::lock_guard lock(_mutex);
    return _afcHandle;
}

// Joins and normalises a device path. "/iTunes_Control/Music" with "../iTunes/DB" gives
// "/iTunes_Control/iTunes/DB". A path that starts with "/" ignores dir, and an empty path gives
// "/" rather than dir.
std::string iPhone::FullPath(const std::string &dir, const std::string &path)
{
    const std::string base = dir.empty() ? "/" : dir;
    const std::string whole = path.empty() ? "/" : path;
    // Reading front is valid because whole is at least "/". Doubled slashes are harmless here, as
    // the loop drops the empty pieces they make.
    const std::string joined = whole.front() == '/' ? whole : "/" + base + "/" + whole;
    std::vector<std::string> taken;
    for (const std::string &piece : text::split(joined, "/")) {
        if (piece.empty() || piece == ".")
            continue;
        // A ".." at the root is dropped, so "/../a" gives "/a" and the result stays below the
        // root.
        if (piece == "..") {
            if (!taken.empty())
                taken.pop_back();
            continue;
        }
        taken.push_back(piece);
    }
    return std::string("/").append(text::join(taken, "/"));
}

platform::Result<iPhoneFileInfo> iPhone::GetFileInfo(const std::string &path)
{
    return iPhoneFile::GetFileInfo(*this, path);
}

platform::Result<bool> iPhone::ItemExists(const std::string &path)
{
    auto info = GetFileInfo(path);
    if (info)
        return true;
    // NotFound is an answer, not a failure. Other errors are passed on, so a lost connection is
    // not read as a missing file.
    if (info.error().code == Error::Code::NotFound)
        return false;
    return info.error();
}

bool iPhone::IsDirectory(const std::string &path)
{
    // An error also reads as false, so false does not prove that the path is a file or that it is
    // missing.
    auto info = GetFileInfo(path);
    return info && info->Type == iPhoneFileInfo::FileType::Directory;
}

platform::Result<void> iPhone::CopyFileFromDevice(const std::string &path, const platform::FolderItem &destination,
                                                  const DeviceFileSystem::CopyControl &control)
{
    if (platform::stopRequested(control.stop))
        return makeError(Error::Code::Stopped, "the copy was stopped", path);
    // shared_from_this needs the phone to be owned by a shared_ptr already; otherwise it throws.
    auto opened = iPhoneFile::Open(shared_from_this(), path);
    if (!opened)
        return opened.error();
    // Declared after opened, which owns the file, so the source is destroyed first and its
    // reference stays valid.
    AfcFileSource source(*opened.value(), path);
    return copyIntoPlace(source, destination, control);
}

platform::Result<std::shared_ptr<iPod>> iPhone::ConvertToiPod()
{
    return ConvertToiPod(core::AppHelper::ApplicationData());
}

platform::Result<std::shared_ptr<iPod>> iPhone::ConvertToiPod(const platform::FolderItem &applicationData,
                                                              platform::StopFlag stop)
{
    // Tested first so that the reason recorded while connecting reaches the user, in place of a
    // later failure to read the database.
    if (!IsConnected())
        return makeError(Error::Code::Unavailable,
                         _connectionProblem.empty() ? "the device is not connected" : _connectionProblem,
                         _deviceHandle);
    auto fileSystem = std::make_unique<iPhoneFileSystem>(shared_from_this(), "iPhone", "iTunes_Control/iTunes/",
                                                         "iTunes_Control/", "iTunes_Control/Artwork/", "Photos/");
    // Must be set before Open, which takes over the file system and reads the database through it.
    fileSystem->ParseDBFilesLocally(true);
    return iPod::Open(std::move(fileSystem), applicationData, stop);
}
