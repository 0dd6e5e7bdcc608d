/*
 * Turns RIFF/WAVE bytes into rows of integer samples by walking the chunk list once. Loading from
 * a file only fetches the bytes and hands them to the memory loader, which does all the parsing. A
 * format chunk sets the layout with which a later data chunk is unpacked, so their order matters.
 * The accessors then read the table, and a new load first empties it.
 */
#include "itunes/fingerprint/WAV.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstring>

namespace itunes {

namespace {

// WAVE files beyond this are not sound excerpts or songs anyone keeps as WAVE; reading one
// whole into memory would only exhaust it.
constexpr std::uint64_t kFileCeiling = 4ull * 1024 * 1024 * 1024;

constexpr std::int16_t kFormatExtensible = -2; // 0xFFFE read as a signed 16-bit field
constexpr std::uint16_t kSubFormatPcm = 1;

// Little-endian access to the image at byte offsets. Nothing here checks bounds: the caller must
// know that the offset plus the field's width lies within size().
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : m_data(data) {}
    std::size_t size() const { return m_data.size(); }
    std::uint32_t u32(std::size_t at) const
    {
        // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more
        // would otherwise reach the sign bit of an int.
        return m_data[at] | (m_data[at + 1] << 8) | (m_data[at + 2] << 16) | (std::uint32_t(m_data[at + 3]) << 24);
    }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(m_data[at] | (m_data[at + 1] << 8)); }
    std::int16_t s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::int32_t s32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    std::uint8_t u8(std::size_t at) const { return m_data[at]; }
    std::string id(std::size_t at) const { return std::string(reinterpret_cast<const char *>(&m_data[at]), 4); }

private:
    // A view, not a copy: the bytes must outlive the reader.
    std::span<const std::uint8_t> m_data;
};

std::int32_t nibble(std::uint8_t value)
{
    // Four-bit two's complement: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    return value < 8 ? value : value - 16;
}

// The zero defaults matter: a data chunk met before any format chunk sees no channels and is not
// unpacked. Byte rate and block align are only reported in Info; the frame step is computed from
// sample width and channel count.
struct Format {
    std::int16_t audioFormat = 0;
    std::int16_t channels = 0;
    std::int32_t byteRate = 0;
    std::int16_t blockAlign = 0;
};

} // namespace

void WAV::LoadfromFile(const platform::FolderItem &file)
{
    // Cleared here as well as in the memory loader, which is not reached when the read fails;
    // otherwise the previous sound would remain.
    mData.clear();
    mSampleRate = 0;
    mBitsPerSample = 0;
    auto bytes = file.readAll(kFileCeiling);
    if (bytes)
        LoadfromMemory(bytes.value());
}

void WAV::LoadfromMemory(std::span<const std::uint8_t> data)
{
    mData.clear();
    mSampleRate = 0;
    mBitsPerSample = 0;
    const Reader in(data);
    if (in.size() < 12 || !text::equalsIgnoreCase(in.id(0), "RIFF") || !text::equalsIgnoreCase(in.id(8), "WAVE"))
        return;

    Format format;
    std::size_t frames = 0;
    std::string chunks;
    // Offsets are 64-bit so that adding a declared size near 4 GiB cannot wrap round. Each turn
    // advances by at least the 8 header bytes, so even zero-sized chunks end the loop.
    std::uint64_t at = 12;
    while (at + 8 <= in.size()) {
        const std::string id = in.id(at);
        const std::uint64_t declared = in.u32(at + 4);
        const std::uint64_t body = at + 8;
        if (body >= in.size())
            break; // a header with nothing after it is not a chunk
        chunks += id + ",";
        // A truncated file declares more than it holds, so the size is cut to what is left: 100
        // bytes declared with 60 present gives 15 frames of 16-bit stereo.
        const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(declared, in.size() - body));
        if (text::equalsIgnoreCase(id, "fmt ")) {
            if (available < 16)
                return;
            format.audioFormat = in.s16(body);
            if (format.audioFormat > 2)
                return; // compressed or floating-point samples: not ours to read
            if (format.audioFormat == kFormatExtensible && (available < 26 || in.u16(body + 24) != kSubFormatPcm))
                return; // the extensible layout names the real format in its sub-format
            format.channels = in.s16(body + 2);
            mSampleRate = in.s32(body + 4);
            format.byteRate = in.s32(body + 8);
            format.blockAlign = in.s16(body + 12);
            mBitsPerSample = in.s16(body + 14);
        } else if (text::equalsIgnoreCase(id, "data")) {
            // A later data chunk replaces the samples of an earlier one.
            mData.clear();
            frames = 0;
            const int channels = format.channels;
            const int bits = BitsPerSample();
            if (channels > 0 && bits > 0) {
                const std::size_t width = bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 1;
                const bool packed4 = bits == 4;
                // Four-bit mono packs two frames into a byte, stereo one. With more channels
                // frames stays 0, which gives empty rows.
                if (packed4 && channels == 1)
                    frames = available * 2;
                else if (packed4 && channels == 2)
                    frames = available;
                else if (!packed4)
                    frames = available / (width * static_cast<std::size_t>(channels));
                mData.assign(static_cast<std::size_t>(channels), std::vector<std::int32_t>(frames));
                for (std::size_t f = 0; f < frames; ++f) {
                    if (packed4) {
                        // Mono takes the high nibble first: frame 5 is the low nibble of byte 2.
                        // In stereo the high nibble is channel 0.
                        const std::uint8_t byte = in.u8(body + (channels == 1 ? f / 2 : f));
                        if (channels == 1) {
                            mData[0][f] = nibble(f % 2 == 0 ? byte >> 4 : byte & 0x0F);
                        } else {
                            mData[0][f] = nibble(byte >> 4);
                            mData[1][f] = nibble(byte & 0x0F);
                        }
                        continue;
                    }
                    // Samples are interleaved, so in 16-bit stereo frame 3 starts 12 bytes into
                    // the body.
                    std::size_t p = body + f * width * static_cast<std::size_t>(channels);
                    for (int c = 0; c < channels; ++c, p += width) {
                        // The 24-bit case shifts its three bytes up so that their sign lands in
                        // bit 31, then shifts back to spread it: FF FF FF becomes -1. One-byte
                        // samples stay unsigned, 0 to 255.
                        std::int32_t v = 0;
                        if (width == 2)
                            v = in.s16(p);
                        else if (width == 3)
                            v = static_cast<std::int32_t>(
                                    (in.u8(p) | (in.u8(p + 1) << 8) | (std::uint32_t(in.u8(p + 2)) << 16)) << 8) >>
                                8;
                        else if (width == 4)
                            v = in.s32(p);
                        else
                            v = in.u8(p);
                        mData[static_cast<std::size_t>(c)][f] = v;
                    }
                }
            }
        }
        // Chunks of odd size are followed by one pad byte.
        at = body + declared + (declared & 1);
    }
    if (!chunks.empty())
        chunks.pop_back();
    Info = "Subchunks: " + chunks + "\nAudio Format: " + std::to_string(format.audioFormat) +
           "\nNo. of Channels: " + std::to_string(format.channels) + "\nSample Rate: " + std::to_string(SampleRate()) +
           "\nByte Rate: " + std::to_string(format.byteRate) + "\nBlock Align: " + std::to_string(format.blockAlign) +
           "\nBitsPerSample: " + std::to_string(BitsPerSample()) + "\nNo. of Samples: " + std::to_string(frames);
}

std::vector<double> WAV::DataAsDouble(int channel) const
{
    if (channel < 0 || channel >= ChannelCount())
        return {};
    const auto &row = mData[static_cast<std::size_t>(channel)];
    return std::vector<double>(row.begin(), row.end());
}

std::vector<float> WAV::DataAsSingle(int channel) const
{
    if (channel < 0 || channel >= ChannelCount())
        return {};
    // A float holds integers exactly only up to 2^24, so large 32-bit samples are rounded:
    // 16777217 becomes 16777216. The double version keeps each value exact.
    std::vector<float> out;
    out.reserve(FrameCount());
    for (const std::int32_t v : mData[static_cast<std::size_t>(channel)])
        out.push_back(static_cast<float>(v));
    return out;
}

} // namespace itunes
