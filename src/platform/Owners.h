#pragma once
// The owner types of the system handles the program obtains (file descriptors, directory
// streams): each handle goes into one of these on the line that obtains it, so every road out
// of a function, failures included, closes it. No raw handle sits in a member. Handles of the
// device library and of libzip have their own owners beside the code that uses those libraries.

#include <dirent.h>

#include <memory>

namespace platform {

// An owned file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);
    // Closes now and gives close's own status (0, or -1 with errno set): written bytes are only
    // known to have reached the file system when this succeeds. Nothing open gives 0.
    int close();

private:
    int m_fd = -1;
};

struct DirClose {
    void operator()(DIR *dir) const noexcept { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirClose>;

// A directory stream over the folder fd, from its first entry; the stream takes the descriptor
// over. Null with errno set when fd is not open or not a folder (fd is closed then).
UniqueDir openDirectoryStream(UniqueFd fd);

} // namespace platform
