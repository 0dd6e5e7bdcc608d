#pragma once
// Streaming zlib inflate into a growing buffer with a hard ceiling, for the compressed database
// body. Pure; safe from any thread.

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The largest inflated database body accepted. A full 160 GB device holds about 40 000 tracks, a
// database of some 40 MiB; the ceiling leaves ten times that room and stops a small crafted body
// from claiming gigabytes.
constexpr std::size_t MaximumInflatedSize = std::size_t{512} << 20;

// The inflated bytes of one complete zlib stream (RFC 1950), or Damaged with zlib's reason, or
// Refused when they would pass the ceiling.
platform::Result<std::vector<std::uint8_t>> InflateZlib(std::span<const std::byte> compressed,
                                                        std::size_t ceiling = MaximumInflatedSize);
