/*
 * Checks a chunk's frame before its fields are used. TakeChunk calls ReadHeaderStart for the tag
 * and header size, then cuts a header view and, for sized chunks, a body stream, each limited to
 * the bytes the chunk claims. Offsets are counted from the chunk's first byte. CheckedCount
 * applies the same distrust to child counts, and the two static lookups search children already
 * read.
 */
#include "devicedb/BaseDatabaseElement.h"

#include "devicedb/DataObjects.h"

#include <algorithm>

namespace {

char asciiLower(char c)
{
    // Works on ASCII letters alone, so the result does not depend on the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The tag as it can be shown in an error message.
std::string printable(const std::array<char, 4> &tag)
{
    std::string out;
    for (char c : tag)
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return out;
}

} // namespace

BaseDatabaseElement::BaseDatabaseElement(std::int32_t requiredHeaderSize, std::string_view identifier,
                                         std::int32_t headerSize)
    : _requiredHeaderSize(requiredHeaderSize), _headerSize(headerSize)
{
    // Copies at most four characters; a shorter identifier leaves zero bytes behind it.
    std::copy_n(identifier.begin(), std::min<std::size_t>(identifier.size(), 4), _identifier.begin());
}

bool BaseDatabaseElement::ValidateHeader(std::string_view tag) const
{
    if (tag.size() != 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (asciiLower(_identifier[i]) != asciiLower(tag[i]))
            return false;
    // With a required size of zero or more this also rejects negative sizes, which TakeChunk
    // relies on when it casts to std::size_t.
    return _headerSize >= _requiredHeaderSize;
}

bool BaseDatabaseElement::ReadHeaderStart(DatabaseStream &stream, std::string_view tag)
{
    const platform::ByteView &view = stream.View();
    const std::size_t start = stream.Position();
    // Four tag bytes and four size bytes are needed; testing them together makes the error name
    // the chunk's start.
    if (!view.has(start, 8))
        view.fail(start, "chunk header cut short (" + std::to_string(stream.Remaining()) + " bytes left)");
    for (std::size_t i = 0; i < 4; ++i)
        _identifier[i] = static_cast<char>(view.u8(start + i));
    _headerSize = view.i32le(start + 4);
    stream.Skip(8);
    return ValidateHeader(tag);
}

BaseDatabaseElement::Chunk BaseDatabaseElement::TakeChunk(DatabaseStream &stream, std::string_view tag, Frame frame)
{
    const platform::ByteView &view = stream.View();
    // Remembered because ReadHeaderStart moves the stream, while errors and sizes refer to the
    // chunk's first byte.
    const std::size_t start = stream.Position();
    if (!ReadHeaderStart(stream, tag))
        view.fail(start, "expected \"" + std::string(tag) + "\" with a header of at least " +
                             std::to_string(_requiredHeaderSize) + " bytes, found \"" + printable(_identifier) +
                             "\" with " + std::to_string(_headerSize));
    const std::size_t available = view.size() - start;
    if (static_cast<std::size_t>(_headerSize) > available)
        view.fail(start, "\"" + std::string(tag) + "\" header of " + std::to_string(_headerSize) +
                             " bytes reaches past the end (" + std::to_string(available) + " bytes left)");
    Chunk chunk{view.sub(start, static_cast<std::size_t>(_headerSize), std::string(tag)), DatabaseStream({})};
    // A counted chunk states no total size here, so _sectionSize stays as it was and the body
    // stays empty.
    if (frame == Frame::Counted) {
        stream.SetPosition(start + static_cast<std::size_t>(_headerSize));
        return chunk;
    }
    _sectionSize = view.i32le(start + 8);
    // The section size includes the header. With a header of 24 and a size of 60, the body gets 36
    // bytes and the stream ends 60 bytes after start; a size of 20 is refused, as the subtraction
    // below would go negative.
    if (_sectionSize < _headerSize || static_cast<std::size_t>(_sectionSize) > available)
        view.fail(start, "\"" + std::string(tag) + "\" size " + std::to_string(_sectionSize) + " outside " +
                             std::to_string(_headerSize) + ".." + std::to_string(available));
    stream.SetPosition(start + static_cast<std::size_t>(_headerSize));
    chunk.body = stream.Take(static_cast<std::size_t>(_sectionSize - _headerSize), std::string(tag).c_str());
    return chunk;
}

const StringMHOD *BaseDatabaseElement::GetChildByType(const MHODArray &children, std::int32_t type)
{
    // A child of the right type that is not a text is passed over and the search goes on.
    for (const auto &child : children)
        if (child->Type() == type)
            if (const StringMHOD *text = child->AsString())
                return text;
    return nullptr;
}

std::string BaseDatabaseElement::GetDataElement(const MHODArray &children, std::int32_t type)
{
    const StringMHOD *text = GetChildByType(children, type);
    return text ? text->Data() : std::string();
}

std::uint32_t CheckedCount(const DatabaseStream &stream, std::int64_t count, std::size_t minimumSize, const char *what)
{
    // The lower bound of 1 prevents a division by zero. With 100 bytes left and a minimum of 24,
    // four children fit, so a count of 5 is refused before memory is reserved for it.
    const std::uint64_t fits = stream.Remaining() / std::max<std::size_t>(minimumSize, 1);
    if (count < 0 || static_cast<std::uint64_t>(count) > fits)
        stream.View().fail(stream.Position(), std::string(what) + " count " + std::to_string(count) +
                                                  " cannot fit in the " + std::to_string(stream.Remaining()) +
                                                  " bytes left");
    return static_cast<std::uint32_t>(count);
}
