#pragma once
// Streaming zlib inflate with a hard ceiling, for the compressed database body. The body is
// inflated piece by piece as the reader asks for it, so damage near the start stops the work
// before the rest is inflated. Pure; an object belongs to one thread.

#include "platform/Result.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The largest inflated database body accepted. A full 160 GB device holds about 40 000 tracks, a
// database of some 40 MiB; the ceiling leaves ten times that room and stops a small crafted body
// from claiming gigabytes.
constexpr std::size_t MaximumInflatedSize = std::size_t{512} << 20;

// One zlib stream (RFC 1950) over compressed bytes the caller keeps alive.
class ZlibReader {
public:
    explicit ZlibReader(std::span<const std::byte> compressed, std::size_t ceiling = MaximumInflatedSize);
    ~ZlibReader();
    ZlibReader(const ZlibReader &) = delete;
    ZlibReader &operator=(const ZlibReader &) = delete;

    // Appends the next count inflated bytes to out; fewer only where the stream ends. Fails with
    // Damaged (zlib's reason, or a stream that stops before its end) or Refused (past the
    // ceiling); after a failure nothing more is read.
    platform::Result<void> Read(std::vector<std::uint8_t> &out, std::size_t count);
    bool Finished() const { return m_finished; }
    // Compressed bytes consumed so far: everything before them will not be read again.
    std::size_t Consumed() const { return m_consumed; }
    std::size_t Produced() const { return m_produced; }

private:
    std::span<const std::byte> m_input;
    std::size_t m_ceiling;
    z_stream m_z{};
    bool m_started = false;
    bool m_finished = false;
    std::size_t m_consumed = 0;
    std::size_t m_produced = 0;
};

// The inflated bytes of one complete zlib stream, or Damaged with zlib's reason, or Refused when
// they would pass the ceiling.
platform::Result<std::vector<std::uint8_t>> InflateZlib(std::span<const std::byte> compressed,
                                                        std::size_t ceiling = MaximumInflatedSize);
