#pragma once
// Bounded little/big-endian readers over bytes that came from outside (device databases,
// preference files, library files). Every read is checked against the view; a child view never
// reaches past its parent. Out of range throws ParseError, caught at the parser's entry point.
// Values, not owners: a view must not outlive the bytes it looks at.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class ParseError : public std::runtime_error {
public:
    ParseError(std::uint64_t fileOffset, std::string tag, const std::string &what);

    std::uint64_t fileOffset() const { return m_fileOffset; }
    const std::string &tag() const { return m_tag; }

private:
    std::uint64_t m_fileOffset;
    std::string m_tag;
};

class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const std::byte> bytes, std::uint64_t baseOffset = 0, std::string tag = {})
        : m_bytes(bytes), m_base(baseOffset), m_tag(std::move(tag))
    {
    }
    static ByteView of(const std::vector<std::uint8_t> &bytes) { return ByteView(std::as_bytes(std::span(bytes))); }

    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    // Offset of this view's first byte in the whole input, for error messages.
    std::uint64_t baseOffset() const { return m_base; }
    std::span<const std::byte> bytes() const { return m_bytes; }
    bool has(std::size_t offset, std::size_t count) const
    {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }

    std::uint8_t u8(std::size_t offset) const;
    std::uint16_t u16le(std::size_t offset) const;
    std::uint32_t u32le(std::size_t offset) const;
    std::uint64_t u64le(std::size_t offset) const;
    std::uint16_t u16be(std::size_t offset) const;
    std::uint32_t u32be(std::size_t offset) const;
    std::uint64_t u64be(std::size_t offset) const;
    std::int32_t i32le(std::size_t offset) const { return static_cast<std::int32_t>(u32le(offset)); }
    std::int32_t i32be(std::size_t offset) const { return static_cast<std::int32_t>(u32be(offset)); }
    double f64be(std::size_t offset) const;

    // Four ASCII characters as they stand in the file ("mhbd").
    std::string tag4(std::size_t offset) const;
    std::string text(std::size_t offset, std::size_t count) const; // raw bytes as a std::string
    std::vector<std::uint8_t> copy(std::size_t offset, std::size_t count) const;

    // A child view over [offset, offset + count); throws when that reaches past this view.
    ByteView sub(std::size_t offset, std::size_t count, std::string tag = {}) const;
    ByteView from(std::size_t offset) const { return sub(offset, size() - std::min(offset, size())); }

    [[noreturn]] void fail(std::size_t offset, const std::string &what) const;

private:
    void need(std::size_t offset, std::size_t count) const;

    std::span<const std::byte> m_bytes;
    std::uint64_t m_base = 0;
    std::string m_tag;
};

// Builds byte sequences with explicit byte order (preference files, test fixtures).
class ByteWriter {
public:
    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void u16le(std::uint16_t v);
    void u32le(std::uint32_t v);
    void u64le(std::uint64_t v);
    void u16be(std::uint16_t v);
    void u32be(std::uint32_t v);
    void u64be(std::uint64_t v);
    void f64be(double v);
    void bytes(std::span<const std::uint8_t> data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
    void text(const std::string &s);
    void zeros(std::size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    // Overwrites four bytes already written (a length known only at the end).
    void patchU32le(std::size_t offset, std::uint32_t v);
    void patchU32be(std::size_t offset, std::uint32_t v);

    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t> &data() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace platform
