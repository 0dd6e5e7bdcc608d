#pragma once
// Reads a RIFF/WAVE sound image, from a file or from memory, into a table of integer samples
// (one row per channel, one column per frame) and a short description. Integer PCM of 4, 8,
// 16, 24 and 32 bits, plain or in the extensible layout; floating-point data is refused. Input
// that is not a usable WAVE image leaves an empty table; nothing is reported. One owner.

#include "platform/FolderItem.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace itunes {

class WAV {
public:
    // "Subchunks: …", "Audio Format: …", … "No. of Samples: …" of the last complete load;
    // unchanged by a load that stopped early.
    std::string Info;

    void LoadfromFile(const platform::FolderItem &file);
    void LoadfromMemory(std::span<const std::uint8_t> data);

    // The samples of one channel as stored (no scaling); empty for a channel that is not there.
    std::vector<double> DataAsDouble(int channel) const;
    std::vector<float> DataAsSingle(int channel) const;
    int ChannelCount() const { return static_cast<int>(mData.size()); }
    std::size_t FrameCount() const { return mData.empty() ? 0 : mData.front().size(); }
    std::int32_t SampleRate() const { return mSampleRate; }
    std::int32_t BitsPerSample() const { return mBitsPerSample; }

private:
    std::vector<std::vector<std::int32_t>> mData;
    std::int32_t mSampleRate = 0;
    std::int32_t mBitsPerSample = 0;
};

} // namespace itunes
