/*
 * Changes environment variables while remembering each one's earlier state in a map, which the
 * destructor replays; FoldersBelow relies on this through its member.
 */
#include "support/ScopedEnvironment.h"

#include <cstdlib>

namespace support {

ScopedEnvironment::~ScopedEnvironment()
{
    for (const auto &[name, value] : m_saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

void ScopedEnvironment::save(const std::string &name)
{
    if (m_saved.count(name))
        return; // the first value is the one to put back
    const char *old = std::getenv(name.c_str());
    // An empty optional records that the variable was unset, which differs from set but empty, so
    // the destructor knows to unset it.
    m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
}

void ScopedEnvironment::set(const std::string &name, const std::string &value)
{
    save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::unset(const std::string &name)
{
    save(name);
    ::unsetenv(name.c_str());
}

// Only points the variables below dir; no folder is created here.
FoldersBelow::FoldersBelow(const std::filesystem::path &dir)
{
    m_environment.set("HOME", dir.string());
    m_environment.set("XDG_CONFIG_HOME", (dir / "config").string());
    m_environment.set("XDG_DATA_HOME", (dir / "data").string());
}

} // namespace support
