// The WAVE reader over a table of images: sample widths, the extensible layout, odd chunks,
// data that runs to the end of the image and data cut short.

#include "itunes/fingerprint/WAV.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using itunes::WAV;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the lowest bytes of the value, least significant first: 300 in two bytes becomes 2C 01.
// Negative samples arrive as unsigned and keep their two's complement bytes, so -2 becomes FE FF.
void le(Bytes &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The declared length can be made to disagree with the body, for damaged images. The pad byte
// after an odd body is not part of the length: three bytes declare 3 but occupy 4.
void chunk(Bytes &out, const std::string &id, const Bytes &body, std::optional<std::uint32_t> declared = {},
           bool pad = true)
{
    out.insert(out.end(), id.begin(), id.end());
    le(out, declared.value_or(static_cast<std::uint32_t>(body.size())), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1)
        out.push_back(0);
}

// Builds a 16-byte format body, or a 40-byte extensible one when a sub-format is given. Rates
// follow from the arguments: 16-bit stereo gives 176400 bytes a second and 4 bytes a frame.
Bytes fmt(std::uint16_t format, int channels, int bits, std::optional<std::uint16_t> subFormat = {})
{
    Bytes body;
    le(body, format, 2);
    le(body, static_cast<std::uint32_t>(channels), 2);
    le(body, 44100, 4);
    le(body, static_cast<std::uint32_t>(44100 * channels * bits / 8), 4);
    le(body, static_cast<std::uint32_t>(channels * bits / 8), 2);
    le(body, static_cast<std::uint32_t>(bits), 2);
    if (subFormat) {
        // Counts the extension bytes that follow this field: 2 + 4 + 2 + 14 = 22.
        le(body, 22, 2);
        le(body, static_cast<std::uint32_t>(bits), 2);
        le(body, 3, 4);
        le(body, *subFormat, 2);
        const std::uint8_t guid[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        body.insert(body.end(), guid, guid + 14);
    }
    return body;
}

Bytes riff(const Bytes &chunks)
{
    Bytes out{'R', 'I', 'F', 'F'};
    // The RIFF length covers the "WAVE" tag and the chunks, but not the eight bytes that "RIFF"
    // and the length itself take.
    le(out, static_cast<std::uint32_t>(chunks.size() + 4), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

// Interleaved samples of the given width, little-endian.
Bytes samples(const std::vector<std::int32_t> &values, int bytes)
{
    Bytes out;
    for (const std::int32_t v : values)
        le(out, static_cast<std::uint32_t>(v), bytes);
    return out;
}

// A row with zero frames stands for an image the reader must refuse; its first and last values are
// not looked at.
struct Case {
    const char *name;
    Bytes image;
    int channels;
    std::size_t frames;
    std::int32_t first; // channel 0, frame 0
    std::int32_t last;  // last channel, last frame
};

std::vector<Case> cases()
{
    // Three frames of left and right: (-32768, 32767), (1, -2), (300, -300). Both extremes of the
    // 16-bit range are covered.
    const Bytes stereo16 = samples({-32768, 32767, 1, -2, 300, -300}, 2);
    std::vector<Case> table;
    {
        Bytes c;
        chunk(c, "fmt ", fmt(1, 2, 16));
        chunk(c, "data", stereo16);
        // The trailing chunk shows that reading stops at the data chunk's own length: 12 bytes at
        // 4 a frame are 3 frames.
        chunk(c, "LIST", Bytes(6, 'i'));
        table.push_back({"16-bit stereo, data then another chunk", riff(c), 2, 3, -32768, -300});
    }
    {
        Bytes c;
        chunk(c, "fmt ", fmt(1, 1, 24));
        // The lowest value is stored as 00 00 80, so the reader must extend the sign from the
        // third byte. Nine bytes of data also make this chunk odd and padded.
        chunk(c, "data", samples({-8388608, 8388607, -1}, 3));
        table.push_back({"24-bit mono", riff(c), 1, 3, -8388608, -1});
    }
    {
        Bytes c;
        chunk(c, "fmt ", fmt(1, 1, 8));
        // Eight-bit samples come out as stored, not centred on zero: 0x80 reads as 128 and 0x10 as
        // 16.
        chunk(c, "data", Bytes{0x80, 0x00, 0xFF, 0x10});
        table.push_back({"8-bit mono, unsigned", riff(c), 1, 4, 128, 16});
    }
    {
        Bytes c;
        chunk(c, "fmt ", fmt(0xFFFE, 2, 16, 1));
        chunk(c, "data", stereo16);
        table.push_back({"extensible integer", riff(c), 2, 3, -32768, -300});
    }
    {
        Bytes c;
        chunk(c, "fmt ", fmt(0xFFFE, 2, 32, 3));
        // One whole frame of data is present, so the empty result can come only from the format.
        chunk(c, "data", samples({0x3F800000, 0}, 4));
        table.push_back({"extensible float is refused", riff(c), 0, 0, 0, 0});
    }
    {
        Bytes c;
        chunk(c, "fmt ", fmt(3, 1, 32));
        chunk(c, "data", samples({0x3F800000}, 4));
        table.push_back({"float is refused", riff(c), 0, 0, 0, 0});
    }
    {
        Bytes c;
        chunk(c, "fmt ", fmt(1, 2, 16));
        chunk(c, "LIST", Bytes{'a', 'b', 'c'}); // odd size, then its pad byte
        chunk(c, "data", stereo16);
        table.push_back({"odd LIST chunk before data", riff(c), 2, 3, -32768, -300});
    }
    {
        Bytes c;
        chunk(c, "FMT ", fmt(1, 2, 16));
        chunk(c, "Data", samples({5, 6, 7, 8}, 2));
        table.push_back({"data running to the end, identifiers in any case", riff(c), 2, 2, 5, 8});
    }
    {
        Bytes c;
        chunk(c, "fmt ", fmt(1, 2, 16));
        // Eleven of twelve bytes remain, and 11 / 4 gives 2 whole frames, which makes -2 the last
        // value. The chunk still claims 400 bytes and gets no pad byte, so the image ends at the
        // cut.
        Bytes cut = stereo16;
        cut.resize(cut.size() - 1); // two whole frames and half a sample
        chunk(c, "data", cut, 400, false);
        table.push_back({"truncated data keeps the whole frames", riff(c), 2, 2, -32768, -2});
    }
    return table;
}

TEST(WAVReader, ReadsTheTableOfImages)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        WAV wav;
        wav.LoadfromMemory(c.image);
        ASSERT_EQ(wav.ChannelCount(), c.channels);
        ASSERT_EQ(wav.FrameCount(), c.frames);
        // A refused image has no samples, and calling front() or back() on an empty vector would
        // be undefined.
        if (c.frames == 0)
            continue;
        EXPECT_EQ(wav.DataAsDouble(0).front(), c.first);
        EXPECT_EQ(wav.DataAsDouble(c.channels - 1).back(), c.last);
        EXPECT_EQ(wav.DataAsSingle(c.channels - 1).size(), c.frames);
        EXPECT_EQ(wav.SampleRate(), 44100);
    }
}

// The description names the chunks as met and the frames kept; a file reads as memory does;
// an image that is no WAVE leaves the last description and an empty table.
TEST(WAVReader, DescribesTheLastLoad)
{
    const Case c = cases().front();
    support::TempDir dir;
    support::writeFile(dir / "a.wav", c.image);
    WAV wav;
    wav.LoadfromFile(platform::FolderItem(dir / "a.wav"));
    EXPECT_EQ(wav.Info, "Subchunks: fmt ,data,LIST\nAudio Format: 1\nNo. of Channels: 2\nSample Rate: 44100\n"
                        "Byte Rate: 176400\nBlock Align: 4\nBitsPerSample: 16\nNo. of Samples: 3");
    EXPECT_EQ(wav.FrameCount(), 3u);

    const std::string before = wav.Info;
    // Only the fourth letter of the tag differs from a valid header. The same object held three
    // frames before, so the checks below show that a failed load clears old samples.
    wav.LoadfromMemory(Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    EXPECT_EQ(wav.ChannelCount(), 0);
    // With no channels left, asking for channel 0 has to give an empty vector.
    EXPECT_TRUE(wav.DataAsDouble(0).empty());
    EXPECT_EQ(wav.Info, before);
}

} // namespace
