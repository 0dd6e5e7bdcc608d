#include "support/QuietMachine.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

extern char **environ;

namespace support {

namespace {

std::filesystem::path &machineFolder()
{
    static std::filesystem::path folder;
    return folder;
}

void removeMachineFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(machineFolder(), ignored);
}

} // namespace

void useQuietMachine()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velistra-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("velistra tests: cannot make a home of their own");
        std::exit(2);
    }
    const std::filesystem::path home(pattern);
    machineFolder() = home;
    std::atexit(removeMachineFolder);

    std::vector<std::string> callers;
    for (char **entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "VELISTRA_", 9) == 0)
            callers.emplace_back(*entry, std::strcspn(*entry, "="));
    for (const std::string &name : callers)
        ::unsetenv(name.c_str());

    for (const char *folder : {"data", "config", "cache", "Desktop", "Music"})
        std::filesystem::create_directories(home / folder);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    // A phone plugged into this machine, or a usbmuxd running on it, is never seen.
    ::setenv("VELISTRA_MOBILE_DEVICE_BACKEND", "none", 1);
    ::setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (home / "no-usbmuxd").string()).c_str(), 1);
}

} // namespace support
