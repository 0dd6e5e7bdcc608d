#pragma once
// Values the program leaves to its installer: the vendor service address and key, the
// preference-store seed, the company address and so on. Defaults live in Settings.cpp (one
// table); $XDG_CONFIG_HOME/velistra/settings.ini overrides them, and VELISTRA_<KEY> environment
// variables (the key in capitals with "_" between words: ServerUrl → VELISTRA_SERVER_URL)
// override both. A value, read-only once made; safe from any thread.

#include <map>
#include <optional>
#include <string>

namespace platform {

class Settings {
public:
    // The built-in defaults.
    Settings();
    // The user's settings file ($XDG_CONFIG_HOME/velistra/settings.ini) under the process's
    // VELISTRA_* environment, as they stand now; the application context reads them once.
    static Settings loadForUser();

    // Loads from an explicit file and environment (tests). Missing file = defaults.
    static Settings load(const std::string &iniPath, const std::map<std::string, std::string> &environment);
    // The built-in defaults with values (by key) put over them: a run's own settings, made
    // without a file or the environment (tests).
    static Settings fromValues(const std::map<std::string, std::string> &values);

    std::string text(const std::string &key) const;
    bool flag(const std::string &key) const; // "1", "true", "yes", "on" (any case) are true
    long long number(const std::string &key, long long fallback = 0) const;
    bool has(const std::string &key) const;

    static std::string environmentName(const std::string &key);
    // The built-in value of a key, whatever the file and environment say.
    static std::string defaultText(const std::string &key);

private:
    std::map<std::string, std::string> m_values;
};

} // namespace platform
