#pragma once
// The base of every chunk reader of the device database, and the frame rules they share: a chunk
// starts with its tag and header size (and, for most kinds, the size of the whole chunk); the
// frame is checked before any field is used, and a chunk's fields and children are read only
// from the bytes the chunk claims. Chunks are built and read on the parsing thread, then only read.

#include "devicedb/DatabaseStream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IMusicDatabaseDevice;
class BaseMHODElement;
class StringMHOD;

using MHODArray = std::vector<std::unique_ptr<BaseMHODElement>>;

class BaseDatabaseElement {
public:
    virtual ~BaseDatabaseElement() = default;

    virtual void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) = 0;

    std::string Identifier() const { return std::string(_identifier.data(), _identifier.size()); }
    std::int32_t HeaderSize() const { return _headerSize; }
    std::int32_t SectionSize() const { return _sectionSize; }
    // Header bytes past the fields this reader knows; longer headers are accepted and skipped.
    std::int32_t UnusedHeaderSize() const
    {
        return _headerSize > _requiredHeaderSize ? _headerSize - _requiredHeaderSize : 0;
    }

    // The first text data object of the given type in children, or null; "" when there is none.
    static const StringMHOD *GetChildByType(const MHODArray &children, std::int32_t type);
    static std::string GetDataElement(const MHODArray &children, std::int32_t type);

protected:
    BaseDatabaseElement(std::int32_t requiredHeaderSize, std::string_view identifier, std::int32_t headerSize = 0);

    // True when the tag read equals the expected one (ASCII letter case ignored) and the header is
    // at least the kind's required size.
    bool ValidateHeader(std::string_view tag) const;

    enum class Frame { Sized, Counted };
    struct Chunk {
        platform::ByteView header; // exactly _headerSize bytes from the chunk's first byte
        DatabaseStream body;       // Sized: the bytes after the header up to the chunk's end
    };
    // Reads and checks the frame at the stream's position. Throws platform::ParseError when the tag
    // or header size is wrong, the header reaches past the end, or (Sized) the chunk size is below
    // the header size or past the end. Afterwards the stream stands at the chunk's end (Sized) or
    // at the header's end (Counted: the children follow in the parent's bytes).
    Chunk TakeChunk(DatabaseStream &stream, std::string_view tag, Frame frame);
    // Reads only the tag and header size; false when they fail ValidateHeader (the stream then
    // stands 8 bytes on).
    bool ReadHeaderStart(DatabaseStream &stream, std::string_view tag);

    std::int32_t _requiredHeaderSize;
    std::array<char, 4> _identifier{};
    std::int32_t _headerSize = 0;
    std::int32_t _sectionSize = 0;
};

// A count read from the file is a claim: it must fit in the bytes that remain, each child taking
// at least minimumSize bytes. Throws ParseError naming the count otherwise; a negative count is
// damage too, never a loop bound.
std::uint32_t CheckedCount(const DatabaseStream &stream, std::int64_t count, std::size_t minimumSize, const char *what);

// Reads count children of one kind one after another, appending each only once it has read
// whole: a child that throws is not added, and the ones before it stay. Between children a stop
// request ends the read, and the stream's hooks hear how far it has come.
template <typename Pointer, typename Make>
void ReadCountedChildren(IMusicDatabaseDevice *device, DatabaseStream &stream, std::int64_t count,
                         std::size_t minimumSize, const char *what, std::vector<Pointer> &into, Make make)
{
    const std::uint32_t n = CheckedCount(stream, count, minimumSize, what);
    into.reserve(into.size() + n);
    for (std::uint32_t i = 0; i < n; ++i) {
        stream.CheckStop();
        Pointer child = make();
        child->Read(device, stream);
        into.push_back(std::move(child));
        stream.Passed();
    }
}
