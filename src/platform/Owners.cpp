/*
 * Moves each descriptor between owners so that one owner at a time is left to close it.
 */
#include "platform/Owners.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

int UniqueFd::close()
{
    // release() empties the member before the close, so the destructor cannot close the same
    // number again.
    return m_fd < 0 ? 0 : ::close(release());
}

UniqueDir openDirectoryStream(UniqueFd fd)
{
    if (!fd.valid())
        return nullptr;
    UniqueDir dir(::fdopendir(fd.get()));
    if (!dir) {
        // Closing may overwrite errno, so the reason from fdopendir is kept across it.
        const int err = errno;
        fd.reset();
        errno = err;
        return nullptr;
    }
    fd.release();
    // A duplicated descriptor shares its position with the original: start from the top.
    ::rewinddir(dir.get());
    return dir;
}

} // namespace platform
