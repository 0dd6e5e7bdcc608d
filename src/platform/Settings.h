#pragma once
// Values the program leaves to its installer: the vendor service address and key, the
// preference-store seed, the company address and so on. Defaults live in Settings.cpp (one
// table); $XDG_CONFIG_HOME/velistra/settings.ini overrides them, and VELISTRA_<KEY> environment
// variables (the key in capitals with "_" between words: ServerUrl → VELISTRA_SERVER_URL)
// override both. Read-only after load; safe from any thread.

#include <map>
#include <optional>
#include <string>

namespace platform {

class Settings {
public:
    // The built-in defaults.
    Settings();
    // The process-wide settings, loaded on first use.
    static const Settings &instance();

    // Loads from an explicit file and environment (tests). Missing file = defaults.
    static Settings load(const std::string &iniPath, const std::map<std::string, std::string> &environment);
    // The built-in defaults with values (by key) put over them: a run's own settings, made
    // without a file or the environment (tests).
    static Settings fromValues(const std::map<std::string, std::string> &values);

    std::string text(const std::string &key) const;
    bool flag(const std::string &key) const; // "1", "true", "yes", "on" (any case) are true
    long long number(const std::string &key, long long fallback = 0) const;
    bool has(const std::string &key) const;

    // Test hook: replaces the process-wide settings until reset() is called.
    static void overrideForTests(const std::map<std::string, std::string> &values);
    static void reset();

    static std::string environmentName(const std::string &key);
    // The built-in value of a key, whatever the file and environment say.
    static std::string defaultText(const std::string &key);

private:
    std::map<std::string, std::string> m_values;
};

} // namespace platform
