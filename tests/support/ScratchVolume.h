#pragma once
// A real, freshly made file system mounted in user space for a test, unmounted and removed when
// the object goes: exFAT on a loop device (exfat-fuse) or FAT32 straight from an image file
// (fusefat, no loop device). Where the machine cannot give one (no loop device, no FUSE, a tool
// missing) make() returns null and whyNot says why, for the test's skip message.

#include <filesystem>
#include <memory>
#include <string>

namespace support {

class ScratchVolume {
public:
    enum class Kind { Exfat, Fat32 };

    // Makes a 64 MiB volume of the kind, labelled label, and mounts it writable at mountPoint
    // (created when missing). The image lives in imageFolder.
    static std::unique_ptr<ScratchVolume> make(Kind kind, const std::filesystem::path &imageFolder,
                                               const std::filesystem::path &mountPoint, const std::string &label,
                                               std::string &whyNot);
    ~ScratchVolume();
    ScratchVolume(const ScratchVolume &) = delete;
    ScratchVolume &operator=(const ScratchVolume &) = delete;

    const std::filesystem::path &root() const { return m_mountPoint; }
    // Unmounts now (as pulling the device out would); true when it is gone from the mount table.
    bool unmount();
    // Mounts the volume again, at another place if wanted (plugging it in); the folder is made
    // when missing and removed at the end. False with whyNot when it does not appear.
    bool mountAt(const std::filesystem::path &mountPoint, bool readOnly, std::string &whyNot);

private:
    ScratchVolume() = default;

    Kind m_kind = Kind::Exfat;
    std::filesystem::path m_image;
    std::filesystem::path m_mountPoint;
    std::string m_loopDevice;
    bool m_mounted = false;
};

// True when path is a mount point in this process's mount table.
bool isMountPoint(const std::filesystem::path &path);

} // namespace support
