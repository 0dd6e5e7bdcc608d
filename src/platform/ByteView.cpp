/*
 * Decodes integers, doubles and text from a bounded byte span, and encodes them into a growing
 * vector. Reads pass through need() before they index the span, which does no checking of its own,
 * so a new reader must do the same. Failures end in fail(), which adds m_base to give the position
 * in the whole input. Values are built and split by shifts, so the host's byte order does not
 * matter.
 */
#include "platform/ByteView.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

// The base class is initialised first, so the message still sees tag before it is moved into
// m_tag.
ParseError::ParseError(std::uint64_t fileOffset, std::string tag, const std::string &what)
    : std::runtime_error(what + " at offset " + std::to_string(fileOffset) + (tag.empty() ? "" : " in " + tag)),
      m_fileOffset(fileOffset), m_tag(std::move(tag))
{
}

void ByteView::fail(std::size_t offset, const std::string &what) const
{
    throw ParseError(m_base + offset, m_tag, what);
}

void ByteView::need(std::size_t offset, std::size_t count) const
{
    // has() subtracts offset from the size instead of adding count to it, so a huge count cannot
    // wrap round and pass. With 10 bytes, offset 8 allows count 2 and refuses 3.
    if (!has(offset, count))
        fail(offset, "read of " + std::to_string(count) + " bytes past the end (" + std::to_string(size()) + " bytes)");
}

std::uint8_t ByteView::u8(std::size_t offset) const
{
    need(offset, 1);
    return std::to_integer<std::uint8_t>(m_bytes[offset]);
}

namespace {
template <typename T> T assemble(std::span<const std::byte> bytes, std::size_t offset, bool little)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // The most significant byte is taken first, so little-endian input is walked backwards:
        // bytes 34 12 give 0x12, then 0x1234.
        const std::size_t index = little ? offset + sizeof(T) - 1 - i : offset + i;
        value = static_cast<T>((value << 8) | std::to_integer<std::uint8_t>(bytes[index]));
    }
    return value;
}
} // namespace

std::uint16_t ByteView::u16le(std::size_t offset) const
{
    need(offset, 2);
    return assemble<std::uint16_t>(m_bytes, offset, true);
}
std::uint32_t ByteView::u32le(std::size_t offset) const
{
    need(offset, 4);
    return assemble<std::uint32_t>(m_bytes, offset, true);
}
std::uint64_t ByteView::u64le(std::size_t offset) const
{
    need(offset, 8);
    return assemble<std::uint64_t>(m_bytes, offset, true);
}
std::uint16_t ByteView::u16be(std::size_t offset) const
{
    need(offset, 2);
    return assemble<std::uint16_t>(m_bytes, offset, false);
}
std::uint32_t ByteView::u32be(std::size_t offset) const
{
    need(offset, 4);
    return assemble<std::uint32_t>(m_bytes, offset, false);
}
std::uint64_t ByteView::u64be(std::size_t offset) const
{
    need(offset, 8);
    return assemble<std::uint64_t>(m_bytes, offset, false);
}

double ByteView::f64be(std::size_t offset) const
{
    // Reinterprets the 64 bits as they stand; a numeric cast would convert the integer's value
    // instead.
    return std::bit_cast<double>(u64be(offset));
}

std::string ByteView::tag4(std::size_t offset) const
{
    return text(offset, 4);
}

std::string ByteView::text(std::size_t offset, std::size_t count) const
{
    need(offset, count);
    return std::string(reinterpret_cast<const char *>(m_bytes.data() + offset), count);
}

std::vector<std::uint8_t> ByteView::copy(std::size_t offset, std::size_t count) const
{
    need(offset, count);
    const auto *begin = reinterpret_cast<const std::uint8_t *>(m_bytes.data() + offset);
    return std::vector<std::uint8_t>(begin, begin + count);
}

ByteView ByteView::sub(std::size_t offset, std::size_t count, std::string tag) const
{
    need(offset, count);
    // Offsets add up through nested views: a cut at 20 in a view based at 100 reports from 120. An
    // empty tag inherits the parent's.
    return ByteView(m_bytes.subspan(offset, count), m_base + offset, tag.empty() ? m_tag : std::move(tag));
}

namespace {
template <typename T> void put(std::vector<std::uint8_t> &out, T v, bool little)
{
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // For 0x1234 big-endian the shifts are 8 and 0, giving 12 34; the cast keeps the low eight
        // bits.
        const std::size_t shift = little ? 8 * i : 8 * (sizeof(T) - 1 - i);
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}
} // namespace

void ByteWriter::u16le(std::uint16_t v)
{
    put(m_bytes, v, true);
}
void ByteWriter::u32le(std::uint32_t v)
{
    put(m_bytes, v, true);
}
void ByteWriter::u64le(std::uint64_t v)
{
    put(m_bytes, v, true);
}
void ByteWriter::u16be(std::uint16_t v)
{
    put(m_bytes, v, false);
}
void ByteWriter::u32be(std::uint32_t v)
{
    put(m_bytes, v, false);
}
void ByteWriter::u64be(std::uint64_t v)
{
    put(m_bytes, v, false);
}
void ByteWriter::f64be(double v)
{
    put(m_bytes, std::bit_cast<std::uint64_t>(v), false);
}

void ByteWriter::text(const std::string &s)
{
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
}

void ByteWriter::patchU32le(std::size_t offset, std::uint32_t v)
{
    // at() throws std::out_of_range instead of growing the vector, so the four bytes must exist
    // already.
    for (std::size_t i = 0; i < 4; ++i)
        m_bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void ByteWriter::patchU32be(std::size_t offset, std::uint32_t v)
{
    // The shifts run 24, 16, 8, 0, putting the most significant byte at offset.
    for (std::size_t i = 0; i < 4; ++i)
        m_bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

} // namespace platform
