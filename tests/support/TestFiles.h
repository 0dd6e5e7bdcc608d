#pragma once
// Small helpers for tests: a temporary folder removed at the end, file writing, and a wait for
// a condition that spins the event loop when there is one.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::string &name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

void writeFile(const std::filesystem::path &path, const std::string &contents);
void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &contents);
std::string readFile(const std::filesystem::path &path);
std::vector<std::uint8_t> readBytes(const std::filesystem::path &path);

// Spins the Qt event loop (when a QCoreApplication exists) until pred holds or the limit passes.
bool waitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace support
