#include "platform/Settings.h"

#include "platform/SmallFile.h"
#include "platform/Text.h"

#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cstdlib>

extern char **environ;

namespace platform {

namespace {

// A dozen short lines; far more than any settings file needs, far less than would hurt.
constexpr std::uint64_t kMaxSettingsBytes = 1024 * 1024;

// The one table of defaults. The vendor service stays silent until an address is configured.
const std::map<std::string, std::string> &defaults()
{
    static const std::map<std::string, std::string> table = {
        {"ServerUrl", ""},
        {"CompanyKey", ""},
        {"CompanyEmail", "support@velistra.example"},
        {"CompanyUrl", "http://www.velistra.example"},
        {"ServerLoggingOnHVX", "true"},
        // The preference store's key seed; the store falls back to this value when it is unset.
        {"ProgramEncryptionSeed", "Velistra:BPrefs:5d3f0a9c71e4"},
        {"TraceLogOn", "false"},
        // Which handheld backend the stand-in for MobileDevice uses: "imobiledevice", "simulated", "none".
        {"MobileDeviceBackend", "imobiledevice"},
        {"SimulatedHandheldFolder", ""},
        {"UpdatePublicKey", ""},
        // Folders whose child folders count as mounted volumes (colon-separated; demos and tests).
        {"Volumes", ""},
        // The iTunes playlist that receives the device's master playlist on an import.
        {"MasterPlaylistLabel", "From iPod"},
    };
    return table;
}

std::map<std::string, std::string> processEnvironment()
{
    std::map<std::string, std::string> env;
    for (char **e = environ; e && *e; ++e) {
        std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos && entry.rfind("VELISTRA_", 0) == 0)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return env;
}

std::string configPath()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    std::string base = xdg && *xdg ? xdg : std::string(home ? home : "") + "/.config";
    return base + "/velistra/settings.ini";
}

} // namespace

std::string Settings::environmentName(const std::string &key)
{
    std::string name = "VELISTRA_";
    for (std::size_t i = 0; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        const bool boundary = i > 0 && std::isupper(c) &&
                              (std::islower(static_cast<unsigned char>(key[i - 1])) ||
                               (i + 1 < key.size() && std::islower(static_cast<unsigned char>(key[i + 1])) &&
                                std::isupper(static_cast<unsigned char>(key[i - 1]))));
        if (boundary)
            name += '_';
        name += static_cast<char>(std::toupper(c));
    }
    return name;
}

Settings::Settings() : m_values(defaults()) {}

Settings Settings::load(const std::string &iniPath, const std::map<std::string, std::string> &environment)
{
    Settings s;
    // A plain "Key = value" file; lines starting with "#" or ";" and "[section]" lines are ignored.
    // A file that cannot be read as a small regular file (a FIFO, a link, gigabytes) leaves the
    // defaults: the program starts rather than wait on it.
    const auto bytes = readSmallFile(iniPath, kMaxSettingsBytes);
    if (!bytes && bytes.error().code != Error::Code::NotFound)
        qWarning("settings file ignored: %s", bytes.error().describe().c_str());
    const std::string contents = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    for (std::string line : text::split(contents, "\n")) {
        line = text::trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        s.m_values[text::trim(line.substr(0, eq))] = text::trim(line.substr(eq + 1));
    }
    for (auto &[key, value] : s.m_values) {
        const auto it = environment.find(environmentName(key));
        if (it != environment.end())
            value = it->second;
    }
    return s;
}

Settings Settings::fromValues(const std::map<std::string, std::string> &values)
{
    Settings s;
    for (const auto &[key, value] : values)
        s.m_values[key] = value;
    return s;
}

Settings Settings::loadForUser()
{
    return load(configPath(), processEnvironment());
}

std::string Settings::defaultText(const std::string &key)
{
    const auto it = defaults().find(key);
    return it == defaults().end() ? std::string() : it->second;
}

std::string Settings::text(const std::string &key) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

bool Settings::has(const std::string &key) const
{
    return m_values.count(key) != 0;
}

bool Settings::flag(const std::string &key) const
{
    std::string v = text(key);
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

long long Settings::number(const std::string &key, long long fallback) const
{
    const std::string v = text(key);
    char *end = nullptr;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    return (v.empty() || *end != '\0') ? fallback : n;
}

} // namespace platform
