/*
 * Plays the part of attached devices by answering device calls from folders on disk. A watcher
 * thread compares the root's child folders with those it last saw and reports the differences to
 * the subscriber. A caller then goes down a chain in which each link creates the next: backend,
 * device, service, AFC connection. A session has to be started before a service can be. One fault
 * counter is created for each connection to a device and shared by everything opened through it,
 * and most calls ask it first whether to fail.
 */
#include "mobiledevice/backends/simulated/SimulatedBackend.h"

#include "platform/ColonPath.h"
#include "platform/HandheldPath.h"
#include "platform/Owners.h"
#include "platform/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

Q_LOGGING_CATEGORY(lcSimulated, "velistra.mobiledevice.simulated")

namespace fs = std::filesystem;

namespace mobiledevice {

namespace {

// How often the root is looked at for devices coming and going.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// Splits each line at its first '=', so "a = b=c" gives the key "a" and the value "b=c". Lines
// without '=' and lines with '#' in the first column are skipped, and a repeated key keeps its
// last value. A file that is absent or cannot be opened gives an empty map, which callers treat as
// nothing being set.
std::map<std::string, std::string> readKeyValues(const fs::path &file)
{
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || line.rfind('#', 0) == 0)
            continue;
        values[text::trim(line.substr(0, eq))] = text::trim(line.substr(eq + 1));
    }
    return values;
}

// The per-call faults of one device, counted over the device's whole presence.
class Faults {
public:
    explicit Faults(fs::path file) : m_file(std::move(file)) {}

    // The fault this call is to show, as written (a status, or a word such as "overlong"), if any.
    std::optional<std::string> injectedText(const std::string &call)
    {
        // Read afresh at each call, so a test can add or drop a fault while the device is in use.
        const auto faults = readKeyValues(m_file);
        const auto it = faults.find(call);
        long long count = 0;
        {
            std::lock_guard lock(m_mutex);
            // Counted even when the call has no fault line, so a line added later with "after N"
            // also counts the calls made before it.
            count = m_calls[call]++;
        }
        if (it == faults.end())
            return std::nullopt;
        const auto parts = text::split(it->second, " after ");
        const long long after = parts.size() > 1 ? std::strtoll(parts[1].c_str(), nullptr, 10) : 0;
        // With "AFCFileRefRead = 7 after 2" the first two reads see the counts 0 and 1 and pass;
        // the third sees 2 and gets "7".
        if (count < after)
            return std::nullopt;
        // The mutex is already released here, so one hanging call does not hold up the other calls
        // that share this object. Once the wait ends the caller is told of no fault and does its
        // normal work.
        if (text::trim(parts[0]) == "hang") {
            hang(call);
            return std::nullopt;
        }
        return parts[0];
    }

    // The status this call is to return instead of doing its work, if any.
    std::optional<Status> injected(const std::string &call)
    {
        const auto fault = injectedText(call);
        if (!fault)
            return std::nullopt;
        // Text that does not begin with a number becomes 0, which callers testing for a non-zero
        // status take as no fault.
        return static_cast<Status>(std::strtol(fault->c_str(), nullptr, 10));
    }

    // kSuccess, or the failure the call is to return.
    Status check(const std::string &call) { return injected(call).value_or(kSuccess); }

private:
    // A device that stopped answering: the call waits while its "hang" line stays.
    void hang(const std::string &call) const
    {
        // The steady clock keeps the limit at ten minutes even if the system time is changed.
        // Replacing "hang" with another status also ends the wait, but that status applies only
        // from the next call on.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (std::chrono::steady_clock::now() < until) {
            const auto faults = readKeyValues(m_file);
            const auto it = faults.find(call);
            if (it == faults.end() || it->second.rfind("hang", 0) != 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    fs::path m_file;
    std::mutex m_mutex;
    // Calls made so far by name, guarded by m_mutex; a name not met before starts at 0.
    std::map<std::string, long long> m_calls;
};

// Opens the folder that holds the last part of a device path, refusing links on the way; leaf is
// the last part ("." for the root itself). A path the handheld layer would refuse (a ".." part, a
// NUL) reaches nothing, as it never reaches a real device.
platform::UniqueFd openParent(const fs::path &tree, const std::string &path, std::string &leaf)
{
    // On failure the returned descriptor is invalid and leaf is left as it was, so callers test
    // the descriptor before they use leaf.
    const auto checked = platform::handheldPathParts(path);
    if (!checked)
        return platform::UniqueFd();
    const std::vector<std::string> &parts = checked.value();
    platform::UniqueFd folder(::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return folder;
    // Goes down one part at a time, each opened relative to the folder before it with O_NOFOLLOW.
    // For "/a/b/c" it opens a, then b, and leaves "c" as the leaf. A single open of the whole path
    // would refuse a link only in its last part. The leaf itself is not examined here, so each
    // caller must refuse links on it too.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        platform::UniqueFd next(
            ::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            return next;
        folder = std::move(next);
    }
    leaf = parts.empty() ? "." : parts.back();
    return folder;
}

// One AFC connection with its own table of open files. Paths are resolved from the tree's root at
// each call, so changes to the tree show at once, while a file already open stays readable through
// its descriptor.
class SimulatedAfc : public AfcLink {
public:
    SimulatedAfc(fs::path tree, std::shared_ptr<Faults> faults) : m_tree(std::move(tree)), m_faults(std::move(faults))
    {
    }

    Status fileInfo(const std::string &path, FileInfoDictionary &info) override
    {
        if (const Status fault = m_faults->check("AFCFileInfoOpen"))
            return fault;
        std::string leaf;
        const platform::UniqueFd parent = openParent(m_tree, path, leaf);
        struct stat st {};
        // Looks at the leaf without following it, so a link is described as a link, even one whose
        // target is absent.
        if (!parent.valid() || ::fstatat(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return kObjectNotFound;
        info["st_size"] = std::to_string(st.st_size);
        info["st_blocks"] = std::to_string(st.st_blocks);
        info["st_nlink"] = std::to_string(st.st_nlink);
        info["st_ifmt"] = S_ISDIR(st.st_mode)    ? "S_IFDIR"
                          : S_ISLNK(st.st_mode)  ? "S_IFLNK"
                          : S_ISREG(st.st_mode)  ? "S_IFREG"
                          : S_ISFIFO(st.st_mode) ? "S_IFIFO"
                          : S_ISSOCK(st.st_mode) ? "S_IFSOCK"
                          : S_ISCHR(st.st_mode)  ? "S_IFCHR"
                                                 : "S_IFBLK";
        // AFC gives times in nanoseconds, so whole seconds are scaled up: 1700000000 becomes
        // 1700000000000000000. The fraction of a second is dropped.
        info["st_mtime"] = std::to_string(static_cast<long long>(st.st_mtime) * 1000000000LL);
        // A kind a test wants the service to claim for this path, whatever the tree holds.
        const auto claimed = readKeyValues(m_tree.parent_path() / "fileinfo.ini");
        // The key must equal the path exactly as the caller wrote it. This comes after the lookup
        // in the tree, so a line here can change the kind of an existing path but cannot make an
        // absent one appear.
        if (const auto it = claimed.find(path); it != claimed.end())
            info["st_ifmt"] = it->second;
        return kSuccess;
    }

    Status readDirectory(const std::string &path, std::vector<std::string> &names) override
    {
        if (const Status fault = m_faults->check("AFCDirectoryOpen"))
            return fault;
        std::string leaf;
        const platform::UniqueFd parent = openParent(m_tree, path, leaf);
        if (!parent.valid())
            return kObjectNotFound;
        platform::UniqueFd fd(::openat(parent.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid())
            return errno == ENOENT ? kObjectNotFound : 3000 + 4; // AFC's "not a directory" family
        // The stream takes over the descriptor and closes it, so fd must not be used after this.
        const platform::UniqueDir dir = platform::openDirectoryStream(std::move(fd));
        if (!dir)
            return kDeviceFailed;
        // Names are added to what the caller's vector already holds, in the order the file system
        // gives them, with "." and ".." included when it lists them.
        while (const dirent *entry = ::readdir(dir.get()))
            names.emplace_back(entry->d_name);
        return kSuccess;
    }

    Status fileOpenReadOnly(const std::string &path, std::uint64_t &handle) override
    {
        if (const Status fault = m_faults->check("AFCFileRefOpen"))
            return fault;
        std::string leaf;
        const platform::UniqueFd parent = openParent(m_tree, path, leaf);
        if (!parent.valid())
            return kObjectNotFound;
        platform::UniqueFd file(::openat(parent.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!file.valid())
            return errno == ENOENT ? kObjectNotFound : kDeviceFailed;
        // Numbers start at 1 and are not reused within a connection, so a handle kept after its
        // close is refused instead of reaching a file opened later.
        handle = m_nextHandle++;
        m_files.emplace(handle, std::move(file));
        return kSuccess;
    }

    Status fileRead(std::uint64_t handle, std::byte *buffer, std::uint32_t &length) override
    {
        const std::uint32_t wanted = length;
        // length carries the wanted size in and the size read out. Clearing it first means that
        // every failure below reports no bytes.
        length = 0;
        // "overlong": the read succeeds but claims one byte more than was asked for.
        const auto fault = m_faults->injectedText("AFCFileRefRead");
        const bool overlong = fault == "overlong";
        if (fault && !overlong)
            return static_cast<Status>(std::strtol(fault->c_str(), nullptr, 10));
        const auto it = m_files.find(handle);
        if (it == m_files.end())
            return 3000 + 7; // AFC's "invalid argument"
        ssize_t n;
        // A signal can interrupt the read before any data arrives; that is no failure, so the read
        // is tried again.
        do {
            n = ::read(it->second.get(), buffer, wanted);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return kDeviceFailed;
        // Normally this is n, and 0 with kSuccess marks the end of the file. With "overlong" the
        // sum comes to wanted + 1 whatever was read: for wanted 4096 and n 100 it is 100 + 3996 +
        // 1 = 4097. The buffer still holds only n new bytes.
        length = static_cast<std::uint32_t>(n) + (overlong ? wanted - static_cast<std::uint32_t>(n) + 1 : 0);
        return kSuccess;
    }

    Status fileClose(std::uint64_t handle) override
    {
        if (const Status fault = m_faults->check("AFCFileRefClose"))
            return fault;
        // Erasing the entry closes the descriptor. An unknown or already closed handle erases
        // nothing and gets the "invalid argument" status. When a fault returns above, the file
        // stays open until a later close or the end of the connection.
        return m_files.erase(handle) ? kSuccess : 3000 + 7;
    }

private:
    fs::path m_tree;
    std::shared_ptr<Faults> m_faults;
    std::map<std::uint64_t, platform::UniqueFd> m_files;
    std::uint64_t m_nextHandle = 1;
};

// Holds only what a connection needs, so openAfc can be called repeatedly; each connection gets
// its own handles but shares the fault counts.
class SimulatedService : public ServiceLink {
public:
    SimulatedService(fs::path tree, std::shared_ptr<Faults> faults)
        : m_tree(std::move(tree)), m_faults(std::move(faults))
    {
    }
    Status openAfc(std::unique_ptr<AfcLink> &connection) override
    {
        if (const Status fault = m_faults->check("AFCConnectionOpen"))
            return fault;
        connection = std::make_unique<SimulatedAfc>(m_tree, m_faults);
        return kSuccess;
    }

private:
    fs::path m_tree;
    std::shared_ptr<Faults> m_faults;
};

// The link to one device folder. It keeps no values in memory: pairing and device values are read
// from values.ini at each call, and only the session flag lasts between calls.
class SimulatedDevice : public DeviceLink {
public:
    SimulatedDevice(fs::path folder, std::shared_ptr<Faults> faults)
        : m_folder(std::move(folder)), m_faults(std::move(faults))
    {
    }

    Status isPaired() override
    {
        // Uses injected and not check, because 0 is a real answer here: "AMDeviceIsPaired = 0"
        // must come back as not paired, and check would make it look like no fault.
        if (const auto fault = m_faults->injected("AMDeviceIsPaired"))
            return *fault;
        return paired() ? 1 : 0;
    }
    Status validatePairing() override
    {
        if (const Status fault = m_faults->check("AMDeviceValidatePairing"))
            return fault;
        return paired() ? kSuccess : kNotPaired;
    }
    Status startSession() override
    {
        // The device side starts its session whatever the call then reports, as when the
        // library fails after the device's answer (its TLS handshake, say).
        m_session = paired();
        if (const Status fault = m_faults->check("AMDeviceStartSession"))
            return fault;
        return m_session ? kSuccess : kNotPaired;
    }
    Status copyValue(const std::string &key, std::string &value) override
    {
        if (const Status fault = m_faults->check("AMDeviceCopyValue"))
            return fault;
        const auto values = readKeyValues(m_folder / "values.ini");
        const auto it = values.find(key);
        // A key that is not in the file is no failure: the caller gets kSuccess and an empty
        // string.
        value = it == values.end() ? std::string() : it->second;
        return kSuccess;
    }
    Status startService(const std::string &name, std::unique_ptr<ServiceLink> &service) override
    {
        if (const Status fault = m_faults->check("AMDeviceStartService"))
            return fault;
        // The session is tested before the name, so an unknown service asked for without a session
        // gets 2025 and not 2030.
        if (!m_session)
            return 2000 + 25; // lockdownd's "no running session"
        if (name != "com.apple.afc")
            return 2000 + 30; // lockdownd's "invalid service"
        service = std::make_unique<SimulatedService>(m_folder / "afc", m_faults);
        return kSuccess;
    }

private:
    bool paired() const
    {
        const auto values = readKeyValues(m_folder / "values.ini");
        const auto it = values.find("Paired");
        // A device counts as paired unless the file says "false", in any letter case. A missing
        // file, a missing key or another word such as "no" all leave it paired.
        return it == values.end() || !text::equalsIgnoreCase(it->second, "false");
    }

    fs::path m_folder;
    std::shared_ptr<Faults> m_faults;
    bool m_session = false;
};

// Owns the watcher thread. m_mutex guards the stop flag, the known devices and the thread handle;
// connect does not need it, as it uses only the fixed root path.
class SimulatedBackend : public Backend {
public:
    explicit SimulatedBackend(fs::path root) : m_root(std::move(root)) {}
    // The thread uses this object's members, so it has to be joined before they are destroyed.
    ~SimulatedBackend() override { unsubscribe(); }

    std::string whatIsMissing() override
    {
        std::error_code ec;
        // An empty string means that nothing is missing. An unset root and a path that is no
        // folder give the same answer.
        return !m_root.empty() && fs::is_directory(m_root, ec) ? std::string() : "Simulated Handheld Folder";
    }

    Status subscribe(NotificationCallback callback) override
    {
        // Comes before the lock because unsubscribe takes the same mutex. It also has to end an
        // earlier watcher, as assigning to a std::thread that is still joinable terminates the
        // program.
        unsubscribe();
        std::lock_guard lock(m_mutex);
        m_stop = false;
        // With no device known, the first pass reports every folder already there as connected, so
        // a new subscriber gets the full picture.
        m_present.clear();
        m_thread = std::thread([this, callback = std::move(callback)] { watch(callback); });
        return kSuccess;
    }

    Status unsubscribe() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_thread.joinable())
                return kSuccess;
            // Set under the lock so that the watcher cannot test the flag, miss the change and
            // then go to sleep past the wake-up.
            m_stop = true;
        }
        m_wake.notify_all();
        // Joined without the lock, since the watcher needs the mutex to leave its wait and finish.
        // Once this returns, no further callback comes from that thread.
        m_thread.join();
        return kSuccess;
    }

    Status connect(const std::string &deviceId, std::unique_ptr<DeviceLink> &link) override
    {
        const fs::path folder = m_root / deviceId;
        std::error_code ec;
        // Refuses names that could lead out of the root or that scan would not list: "../x" has a
        // slash, and ".." and hidden folders start with a dot.
        if (deviceId.empty() || deviceId.find('/') != std::string::npos || deviceId[0] == '.' ||
            !fs::is_directory(folder, ec))
            return kDeviceFailed;
        // The counts start at zero with each connect, and this first call is already counted in
        // them.
        auto faults = std::make_shared<Faults>(folder / "faults.ini");
        if (const Status fault = faults->check("AMDeviceConnect"))
            return fault;
        link = std::make_unique<SimulatedDevice>(folder, std::move(faults));
        return kSuccess;
    }

private:
    std::set<std::string> scan() const
    {
        std::set<std::string> devices;
        std::error_code ec;
        // A root that cannot be opened gives an empty set, so watch reports the devices it knew as
        // disconnected.
        for (fs::directory_iterator it(m_root, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!name.empty() && name[0] != '.' && it->is_directory(ec))
                devices.insert(name);
        }
        return devices;
    }

    static void deliver(const NotificationCallback &callback, const DeviceNotification &notification)
    {
        // An exception that left the thread's function would end the whole program, so it is
        // logged and the watch goes on.
        try {
            callback(notification);
        } catch (...) {
            qCWarning(lcSimulated) << "a device notification could not be passed on";
        }
    }

    // Callbacks run on this thread with m_mutex held, so a callback must not call subscribe or
    // unsubscribe itself.
    void watch(const NotificationCallback &callback)
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            // The disk is read without the lock, so a slow folder does not keep unsubscribe from
            // setting the stop flag.
            lock.unlock();
            const std::set<std::string> now = scan();
            lock.lock();
            // Departures are reported before arrivals. With {A, B} known and {B, C} found, A is
            // disconnected, then C is connected, and B causes no call. A folder that goes and
            // comes back between two looks is not noticed.
            for (const std::string &id : m_present)
                if (!now.contains(id))
                    deliver(callback, {id, NotificationMessage::DeviceDisconnected});
            for (const std::string &id : now)
                if (!m_present.contains(id))
                    deliver(callback, {id, NotificationMessage::DeviceConnected});
            m_present = now;
            // Sleeps for one interval, but wakes at once when unsubscribe sets the flag.
            m_wake.wait_for(lock, kPollInterval, [this] { return m_stop; });
        }
    }

    fs::path m_root;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::set<std::string> m_present;
    std::thread m_thread;
};

} // namespace

// The folder is not checked here; an unusable one shows up through whatIsMissing.
std::shared_ptr<Backend> makeSimulatedBackend(const std::string &rootFolder)
{
    return std::make_shared<SimulatedBackend>(rootFolder);
}

} // namespace mobiledevice
