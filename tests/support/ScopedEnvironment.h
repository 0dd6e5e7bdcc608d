#pragma once
// Environment variables a test sets for as long as it needs them. Every test program runs all
// its cases in one process, so what a case changes must be put back for the next one.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace support {

// Sets variables for its lifetime and puts back what each was (or its absence) at the end.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment();

    void set(const std::string &name, const std::string &value);
    void unset(const std::string &name);

private:
    void save(const std::string &name);
    std::map<std::string, std::optional<std::string>> m_saved;
};

// The user's home, config and data folders inside `dir` for its lifetime: where the program
// keeps its data folder and finds the user's Music.
class FoldersBelow {
public:
    explicit FoldersBelow(const std::filesystem::path &dir);

private:
    ScopedEnvironment m_environment;
};

} // namespace support
