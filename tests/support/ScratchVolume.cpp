/*
 * Makes and mounts a small file system by running command-line tools through the shell and judging
 * them by exit status. make creates the image, formats it, attaches a loop device for exFAT, then
 * hands over to mountAt, which first unmounts any earlier mount. Since a mount or unmount may take
 * effect after its command returns, both directions are confirmed by polling the process's mount
 * table. The destructor undoes the steps in reverse order.
 */
#include "support/ScratchVolume.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace support {

namespace {

// Runs a command line built by this file from fixed words and paths we made; its output is
// kept for the skip message.
bool run(const std::string &command, std::string &output)
{
    output.clear();
    // Error output is merged in, so a missing tool's shell message ends up in the text the caller
    // reports.
    FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    // A command killed by a signal counts as failed, as does one the shell cannot find, which
    // exits with 127.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string shellQuoted(const std::string &text)
{
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The mount table's way of writing a path: space, tab, newline and backslash as octal escapes.
std::string mountinfoEscaped(const std::string &path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char octal[5];
            // A space is 32, octal 040, so "/tmp/a b" becomes "/tmp/a\040b". The buffer holds the
            // backslash, three digits and the terminator.
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
            out += octal;
        } else {
            out += c;
        }
    }
    return out;
}

bool waitForMount(const std::filesystem::path &path, bool mounted)
{
    // 500 tries with 10 ms between them give about five seconds.
    for (int i = 0; i < 500; ++i) {
        if (isMountPoint(path) == mounted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

bool isMountPoint(const std::filesystem::path &path)
{
    std::ifstream in("/proc/self/mountinfo");
    const std::string wanted = mountinfoEscaped(path.string());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        // The mount point is the fifth field. Splitting on spaces works because spaces within
        // paths are escaped, and wanted is escaped the same way.
        if (fields >> id >> parent >> device >> root >> mountPoint && mountPoint == wanted)
            return true;
    }
    return false;
}

std::unique_ptr<ScratchVolume> ScratchVolume::make(Kind kind, const std::filesystem::path &imageFolder,
                                                   const std::filesystem::path &mountPoint, const std::string &label,
                                                   std::string &whyNot)
{
    // The constructor is private, so make_unique cannot be used. From here each early return
    // destroys the volume, which cleans up whatever was already made.
    std::unique_ptr<ScratchVolume> volume(new ScratchVolume);
    volume->m_kind = kind;
    volume->m_image = imageFolder / (label + (kind == Kind::Exfat ? ".exfat.img" : ".fat32.img"));
    std::string output;
    if (!run("truncate -s 64M " + shellQuoted(volume->m_image.string()), output)) {
        whyNot = "cannot make the image: " + output;
        return nullptr;
    }
    const std::string image = shellQuoted(volume->m_image.string());
    if (kind == Kind::Exfat) {
        if (!run("mkfs.exfat -L " + shellQuoted(label) + " " + image, output)) {
            whyNot = "mkfs.exfat failed (is exfatprogs installed?): " + output;
            return nullptr;
        }
        if (!run("losetup -f --show " + image, output) || output.empty()) {
            whyNot = "no loop device can be had here: " + output;
            return nullptr;
        }
        // losetup prints the device name followed by a newline, which must not get into later
        // commands.
        volume->m_loopDevice = output.substr(0, output.find('\n'));
    } else if (!run("mkfs.vfat -F 32 -n " + shellQuoted(label) + " " + image, output)) {
        whyNot = "mkfs.vfat failed (is dosfstools installed?): " + output;
        return nullptr;
    }
    if (!volume->mountAt(mountPoint, false, whyNot))
        return nullptr;
    return volume;
}

bool ScratchVolume::mountAt(const std::filesystem::path &mountPoint, bool readOnly, std::string &whyNot)
{
    if (!unmount()) {
        whyNot = "the volume is still mounted at " + m_mountPoint.string();
        return false;
    }
    std::error_code ec;
    // When the volume moves, its old folder goes too, but only if it is empty; failure is ignored.
    if (!m_mountPoint.empty() && m_mountPoint != mountPoint)
        std::filesystem::remove(m_mountPoint, ec);
    m_mountPoint = mountPoint;
    std::filesystem::create_directories(mountPoint, ec);
    std::string output;
    const std::string where = shellQuoted(mountPoint.string());
    if (m_kind == Kind::Exfat) {
        if (!run("mount.exfat-fuse " + std::string(readOnly ? "-o ro " : "") + shellQuoted(m_loopDevice) + " " + where,
                 output)) {
            whyNot = "mount.exfat-fuse failed (is exfat-fuse installed, /dev/fuse there?): " + output;
            return false;
        }
    } else if (!run("fusefat -o " + std::string(readOnly ? "ro " : "rw+ ") + shellQuoted(m_image.string()) + " " +
                        where,
                    output)) {
        whyNot = "fusefat failed (is fusefat installed, /dev/fuse there?): " + output;
        return false;
    }
    // Set before the wait, so a mount that appears too late is still known to unmount and the
    // destructor.
    m_mounted = true;
    if (!waitForMount(mountPoint, true)) {
        whyNot = "the volume never appeared in the mount table";
        return false;
    }
    return true;
}

bool ScratchVolume::unmount()
{
    if (!m_mounted)
        return true;
    std::string output;
    for (int attempt = 0; attempt < 50 && isMountPoint(m_mountPoint); ++attempt) {
        // umount is tried only when fusermount fails; the first success ends the loop.
        if (run("fusermount -u " + shellQuoted(m_mountPoint.string()), output) ||
            run("umount " + shellQuoted(m_mountPoint.string()), output))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // still busy
    }
    // The mount table decides, not the commands' results, so a volume already unmounted by other
    // means counts as gone.
    m_mounted = !waitForMount(m_mountPoint, false);
    return !m_mounted;
}

ScratchVolume::~ScratchVolume()
{
    // The mount uses the loop device and the device uses the image, hence this order.
    unmount();
    std::string output;
    if (!m_loopDevice.empty())
        run("losetup -d " + shellQuoted(m_loopDevice), output);
    std::error_code ec;
    std::filesystem::remove(m_image, ec);
    // A folder that is still mounted is left alone.
    if (!m_mounted)
        std::filesystem::remove(m_mountPoint, ec);
}

} // namespace support
