#pragma once
// Tells which volumes are mounted and when they come and go. Two sources: the system's mounts
// that a user can plug in (/media/$USER/*, /run/media/$USER/*, and fstab's /media/*, /mnt/*;
// never a file system the system mounts for itself, such as tmpfs or autofs), read from
// /proc/self/mountinfo and woken by poll when it changes; and every child folder of the folders
// named in the "Volumes" setting (VELISTRA_VOLUMES, colon-separated), watched with inotify (a
// folder that is missing, or removed and made again, through the nearest folder above it),
// each counting as a volume named after the folder (demos and tests). A volume's identity is
// its mount path, the same on arrival and removal.
//
// Create, start and destroy the monitor on the GUI thread. One watcher thread of its own diffs
// the sources and posts each change to the GUI thread, in order; destruction stops and joins it,
// and a change not yet delivered is dropped.

#include "platform/ColonPath.h"
#include "platform/Owners.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

class Settings;

struct VolumeEvent {
    enum class Kind { Mounted, Unmounted };
    Kind kind;
    Volume volume;
};

// The mount points listed in a mountinfo text (octal escapes such as \040 undone), in order,
// with their file system types.
struct MountEntry {
    std::filesystem::path point;
    std::string fileSystem;
};
std::vector<MountEntry> parseMountEntries(std::string_view text);
std::vector<std::filesystem::path> parseMountInfo(std::string_view text);

// What changed between two volume lists, keyed by mount path: removed before added, each in the
// order of its list.
struct VolumeDiff {
    std::vector<Volume> removed;
    std::vector<Volume> added;
};
VolumeDiff diffVolumes(const std::vector<Volume> &before, const std::vector<Volume> &after);

class VolumeMonitor {
public:
    struct Options {
        std::filesystem::path mountInfo;                   // empty: no system mounts
        std::vector<std::filesystem::path> removableRoots; // a mount directly inside one counts
        std::vector<std::filesystem::path> volumeFolders;  // each child folder is a volume
        // /proc/self/mountinfo, the user's removable-media folders and the "Volumes" setting.
        static Options fromSettings(const Settings &settings);
    };
    using Listener = std::function<void(const VolumeEvent &)>;

    explicit VolumeMonitor(Options options);
    ~VolumeMonitor();
    VolumeMonitor(const VolumeMonitor &) = delete;
    VolumeMonitor &operator=(const VolumeMonitor &) = delete;

    // Starts watching and returns the volumes mounted now; every later change reaches listener
    // on the GUI thread. Call once.
    std::vector<Volume> start(Listener listener);
    void stop();

    // The volumes mounted now, without watching.
    static std::vector<Volume> scan(const Options &options);

private:
    void watch();
    void armWatches();
    std::vector<Volume> scanNow() const;

    Options m_options;
    Listener m_listener;
    std::unique_ptr<QObject> m_context; // posted changes die with it
    UniqueFd m_mountInfo;
    UniqueFd m_inotify;
    std::set<int> m_watches; // owned by the watcher thread once it runs
    UniqueFd m_wake;
    std::vector<Volume> m_current; // owned by the watcher thread once it runs
    std::thread m_thread;
};

} // namespace platform
