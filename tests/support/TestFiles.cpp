/*
 * Gives tests a unique temporary folder, whole-file reading and writing, and a bounded wait; the
 * byte versions go through the string ones, which open files in binary mode so contents pass
 * unchanged.
 */
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace support {

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "velistra-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::filesystem::path &path, const std::string &contents)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &contents)
{
    writeFile(path, std::string(contents.begin(), contents.end()));
}

std::string readFile(const std::filesystem::path &path)
{
    // A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path &path)
{
    const std::string s = readFile(path);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

bool waitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        // Checked after pred, so pred runs at least once even with a zero limit.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Handling events lets queued signals and timers that pred may depend on run on this
        // thread.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace support
