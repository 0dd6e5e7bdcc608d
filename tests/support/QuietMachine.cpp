#include "support/QuietMachine.h"

#include <gtest/gtest.h>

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

// The variables that make the machine quiet, and their values.
std::vector<std::pair<std::string, std::string>> &quietValues()
{
    static std::vector<std::pair<std::string, std::string>> values;
    return values;
}

void setQuiet(const char *name, const std::string &value)
{
    ::setenv(name, value.c_str(), 1);
    quietValues().emplace_back(name, value);
}

// All of a program's cases share its process: a case that leaves one of the machine's variables
// changed (a folder it deleted, a usbmuxd of its own, or none) fails, and the next case gets the
// quiet machine back.
class QuietAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const auto &[name, value] : quietValues()) {
            const char *now = std::getenv(name.c_str());
            if (now && value == now)
                continue;
            ADD_FAILURE() << "the test left " << name << " changed (" << (now ? now : "unset") << ", was " << value
                          << "); put it back when the test ends";
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
};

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
    setQuiet("HOME", home.string());
    setQuiet("XDG_DATA_HOME", (home / "data").string());
    setQuiet("XDG_CONFIG_HOME", (home / "config").string());
    setQuiet("XDG_CACHE_HOME", (home / "cache").string());
    // A phone plugged into this machine, or a usbmuxd running on it, is never seen.
    setQuiet("VELISTRA_MOBILE_DEVICE_BACKEND", "none");
    setQuiet("USBMUXD_SOCKET_ADDRESS", "UNIX:" + (home / "no-usbmuxd").string());
    ::testing::UnitTest::GetInstance()->listeners().Append(new QuietAfterEachTest);
}

} // namespace support
