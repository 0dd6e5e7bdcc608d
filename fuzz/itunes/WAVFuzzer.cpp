// Feeds arbitrary bytes to the WAVE reader: it may keep no more frames than the bytes can hold
// and must never read outside them.

#include "itunes/fingerprint/WAV.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    itunes::WAV wav;
    wav.LoadfromMemory(std::span<const std::uint8_t>(data, size));
    // Every frame takes at least half a byte (packed 4-bit mono).
    if (wav.FrameCount() > 2 * size)
        std::abort();
    for (int c = 0; c < wav.ChannelCount(); ++c)
        if (wav.DataAsDouble(c).size() != wav.FrameCount())
            std::abort();
    return 0;
}
