#pragma once
// The bytes of one device file as the one copy loop (copyIntoPlace) takes them: the file's length
// when the copy begins, then its bytes in order. A mounted iPod's file read through its resolved
// descriptor and a handheld's file read over AFC implement it. Made for one copy and used by the
// thread that copies.

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The length the file has now, asked once before the first read; the copy is whole only when
    // exactly this many bytes arrive.
    virtual platform::Result<std::uint64_t> length() = 0;
    // Up to size bytes into buffer: the count read, 0 at the end of the file. A failed read is an
    // error (with the code and words the device's side gives it), never a count.
    virtual platform::Result<std::size_t> read(std::byte *buffer, std::size_t size) = 0;
    // The bytes asked for per block: one progress report (and one stop check) per block.
    virtual std::size_t blockSize() const = 0;
    // A local file's descriptor that the kernel may copy from by itself (copy_file_range), or -1;
    // reads through read() must then move the same file position.
    virtual int descriptor() const { return -1; }
    // The file in messages.
    virtual std::string where() const = 0;
};
