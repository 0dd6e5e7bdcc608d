#include "platform/VolumeMonitor.h"

#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Undoes the kernel's octal escapes (\040 for a blank, \011, \012, \134) in a mountinfo field.
std::string unescapeMountField(std::string_view field)
{
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

std::string readWhole(int fd)
{
    std::string text;
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::string currentUser()
{
    if (const char *user = std::getenv("USER"); user && *user)
        return user;
    if (const passwd *pw = ::getpwuid(::getuid()))
        return pw->pw_name;
    return {};
}

// File systems the system mounts for itself: never a device a user plugged in, and an automount
// point must not be woken by a look inside it.
bool isSystemFileSystem(std::string_view type)
{
    static constexpr std::string_view kTypes[] = {
        "autofs",   "binfmt_misc", "bpf",        "cgroup",     "cgroup2",  "configfs", "debugfs", "devpts",
        "devtmpfs", "efivarfs",    "fusectl",    "hugetlbfs",  "mqueue",   "nsfs",     "overlay", "proc",
        "pstore",   "ramfs",       "rpc_pipefs", "securityfs", "squashfs", "sysfs",    "tmpfs",   "tracefs"};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

void addRemovableMounts(std::vector<Volume> &out, const std::string &mountInfo, const std::vector<fs::path> &roots)
{
    const auto isRoot = [&](const fs::path &path) {
        return std::any_of(roots.begin(), roots.end(),
                           [&](const fs::path &root) { return path == root.lexically_normal(); });
    };
    for (const MountEntry &entry : parseMountEntries(mountInfo)) {
        const fs::path &point = entry.point;
        if (!isRoot(point.parent_path()) || isRoot(point) || point.filename().empty() ||
            isSystemFileSystem(entry.fileSystem))
            continue;
        out.push_back({point.filename().string(), point});
    }
}

// Hidden entries are skipped, so a volume can be built under a dot-name and renamed into view
// in one step.
void addFolderVolumes(std::vector<Volume> &out, const std::vector<fs::path> &folders)
{
    for (const fs::path &folder : folders) {
        std::error_code ec;
        std::vector<Volume> found;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::error_code typeError;
            if (name.empty() || name.front() == '.' || !it->is_directory(typeError) || it->is_symlink(typeError))
                continue;
            found.push_back({name, fs::absolute(it->path(), typeError).lexically_normal()});
        }
        std::sort(found.begin(), found.end(), [](const Volume &a, const Volume &b) { return a.root < b.root; });
        out.insert(out.end(), found.begin(), found.end());
    }
}

} // namespace

std::vector<MountEntry> parseMountEntries(std::string_view text)
{
    std::vector<MountEntry> entries;
    for (const std::string &line : text::split(text, "\n")) {
        // id parent major:minor root mount-point options [optional fields] - type source options:
        // the fifth field is the mount point, the one after the lone "-" the file system type.
        const std::vector<std::string> fields = text::split(line, " ");
        if (fields.size() < 5 || fields[4].empty())
            continue;
        MountEntry entry{unescapeMountField(fields[4]), {}};
        const auto dash = std::find(fields.begin() + 5, fields.end(), "-");
        if (dash != fields.end() && dash + 1 != fields.end())
            entry.fileSystem = unescapeMountField(*(dash + 1));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<fs::path> parseMountInfo(std::string_view text)
{
    std::vector<fs::path> points;
    for (MountEntry &entry : parseMountEntries(text))
        points.push_back(std::move(entry.point));
    return points;
}

VolumeDiff diffVolumes(const std::vector<Volume> &before, const std::vector<Volume> &after)
{
    const auto holds = [](const std::vector<Volume> &list, const fs::path &root) {
        return std::any_of(list.begin(), list.end(), [&](const Volume &v) { return v.root == root; });
    };
    VolumeDiff diff;
    for (const Volume &v : before)
        if (!holds(after, v.root))
            diff.removed.push_back(v);
    for (const Volume &v : after)
        if (!holds(before, v.root) && !holds(diff.added, v.root))
            diff.added.push_back(v);
    return diff;
}

VolumeMonitor::Options VolumeMonitor::Options::fromSettings(const Settings &settings)
{
    Options options;
    options.mountInfo = "/proc/self/mountinfo";
    const std::string user = currentUser();
    if (!user.empty())
        options.removableRoots = {fs::path("/media") / user, fs::path("/run/media") / user};
    // Mounts an fstab line puts directly under /media or /mnt are the user's too.
    options.removableRoots.insert(options.removableRoots.end(), {"/media", "/mnt", "/Volumes"});
    for (const std::string &folder : text::split(settings.text("Volumes"), ":"))
        if (!folder.empty())
            options.volumeFolders.emplace_back(folder);
    return options;
}

VolumeMonitor::VolumeMonitor(Options options) : m_options(std::move(options)), m_context(std::make_unique<QObject>()) {}

VolumeMonitor::~VolumeMonitor()
{
    stop();
}

std::vector<Volume> VolumeMonitor::scan(const Options &options)
{
    std::vector<Volume> volumes;
    if (!options.mountInfo.empty()) {
        UniqueFd fd(::open(options.mountInfo.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.valid())
            addRemovableMounts(volumes, readWhole(fd.get()), options.removableRoots);
    }
    addFolderVolumes(volumes, options.volumeFolders);
    return volumes;
}

std::vector<Volume> VolumeMonitor::scanNow() const
{
    std::vector<Volume> volumes;
    if (m_mountInfo.valid())
        addRemovableMounts(volumes, readWhole(m_mountInfo.get()), m_options.removableRoots);
    addFolderVolumes(volumes, m_options.volumeFolders);
    return volumes;
}

std::vector<Volume> VolumeMonitor::start(Listener listener)
{
    m_listener = std::move(listener);
    // Watches first, then the scan: a change after the scan wakes the watcher, and one before it
    // is in the scan already.
    if (!m_options.mountInfo.empty())
        m_mountInfo.reset(::open(m_options.mountInfo.c_str(), O_RDONLY | O_CLOEXEC));
    m_inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    armWatches();
    m_wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    m_current = scanNow();
    std::vector<Volume> now = m_current;
    m_thread = std::thread([this] { ui::guard([this] { watch(); }); });
    return now;
}

void VolumeMonitor::armWatches()
{
    // A watch dies with its folder, and a folder that does not exist cannot be watched: then
    // the nearest folder above it that exists is watched instead, so its (re)making wakes the
    // watcher, which arms again and scans. Called before every scan, so nothing made between
    // a watch and the scan after it is missed.
    if (!m_inotify.valid())
        return;
    constexpr std::uint32_t kMask =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    std::set<int> armed;
    const auto watch = [&](const fs::path &path) {
        const int wd = ::inotify_add_watch(m_inotify.get(), path.c_str(), kMask);
        if (wd >= 0)
            armed.insert(wd);
        return wd >= 0;
    };
    for (const fs::path &folder : m_options.volumeFolders) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(folder, ec).lexically_normal();
        if (ec || watch(absolute))
            continue;
        for (fs::path above = absolute.parent_path(); !watch(above) && above != above.parent_path();)
            above = above.parent_path();
        watch(absolute); // made meanwhile
    }
    // Watches no longer wanted (a folder's watch outlives a rename of the folder) are dropped;
    // one a folder shares with another stays, since inotify gives one watch per folder.
    for (const int wd : m_watches)
        if (!armed.count(wd))
            ::inotify_rm_watch(m_inotify.get(), wd);
    m_watches = std::move(armed);
}

void VolumeMonitor::stop()
{
    if (!m_thread.joinable())
        return;
    const std::uint64_t one = 1;
    if (::write(m_wake.get(), &one, sizeof one) < 0) {
        // An eventfd write fails only on counter overflow; the watcher is awake then anyway.
    }
    m_thread.join();
}

void VolumeMonitor::watch()
{
    for (;;) {
        pollfd fds[3] = {{m_wake.get(), POLLIN, 0}, {m_inotify.get(), POLLIN, 0}, {m_mountInfo.get(), POLLPRI, 0}};
        const int rc = ::poll(fds, 3, -1);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN) {
            char buffer[4096];
            while (::read(m_inotify.get(), buffer, sizeof buffer) > 0) {
            }
            armWatches();
        }
        const VolumeDiff diff = diffVolumes(m_current, scanNow());
        for (const Volume &v : diff.removed)
            std::erase(m_current, v);
        m_current.insert(m_current.end(), diff.added.begin(), diff.added.end());
        const auto deliver = [this](VolumeEvent event) {
            ui::post(m_context.get(), [this, event] {
                if (m_listener)
                    m_listener(event);
            });
        };
        for (const Volume &v : diff.removed)
            deliver({VolumeEvent::Kind::Unmounted, v});
        for (const Volume &v : diff.added)
            deliver({VolumeEvent::Kind::Mounted, v});
    }
}

} // namespace platform
