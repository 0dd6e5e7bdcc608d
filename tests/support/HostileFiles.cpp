/*
 * Builds file system entries that can stall or overwhelm a reader. makeHostile clears the target
 * path, makes its parent folders, then creates the entry for the kind, while hostileCases pairs
 * each kind with a label so a test can loop over them. The nested list is generated as text and
 * goes through writeFile.
 */
#include "support/HostileFiles.h"

#include "support/TestFiles.h"

#include <sys/stat.h>

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace support {

const std::vector<HostileCase> &hostileCases()
{
    static const std::vector<HostileCase> cases = {
        {Hostile::Fifo, "FIFO"},
        {Hostile::Folder, "folder"},
        {Hostile::SparseTwoGigabytes, "2 GB sparse file"},
        {Hostile::LinkToDevZero, "link to /dev/zero"},
        {Hostile::DeepPropertyList, "200 000-deep property list"},
    };
    return cases;
}

std::string deepXmlPropertyList(std::size_t depth)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    // Each level adds 7 characters for the opening tag and 8 for the closing one, so 200000 levels
    // take 3000000; the 16 covers the 10-character ending.
    text.reserve(text.size() + depth * 15 + 16);
    for (std::size_t i = 0; i < depth; ++i)
        text += "<array>";
    for (std::size_t i = 0; i < depth; ++i)
        text += "</array>";
    return text + "\n</plist>\n";
}

void makeHostile(const fs::path &path, Hostile kind)
{
    std::error_code ec;
    // Removes a link itself, not its target. The path must be free because mkfifo and
    // create_symlink fail on an existing entry.
    fs::remove_all(path, ec);
    fs::create_directories(path.parent_path());
    switch (kind) {
    case Hostile::Fifo:
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed: " + path.string());
        break;
    case Hostile::Folder:
        fs::create_directory(path);
        break;
    case Hostile::SparseTwoGigabytes:
        writeFile(path, std::string());
        fs::resize_file(path, 2ull * 1024 * 1024 * 1024);
        break;
    case Hostile::LinkToDevZero:
        fs::create_symlink("/dev/zero", path);
        break;
    case Hostile::DeepPropertyList:
        writeFile(path, deepXmlPropertyList(200000));
        break;
    }
}

} // namespace support
