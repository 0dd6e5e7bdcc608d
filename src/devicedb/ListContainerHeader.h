#pragma once
// A section ("mhsd") of the database: its header names the type, and the body is read by the
// class for that type: track list (1), playlist lists (2, 3), or raw bytes kept uninterpreted
// (album list 4, any other type). Built by the root on the parsing thread, then only read.

#include "devicedb/BaseDatabaseElement.h"
#include "devicedb/GlobalEnums.h"

#include <memory>
#include <optional>
#include <vector>

class ListContainerHeader : public BaseDatabaseElement {
public:
    ListContainerHeader();

    // Reads the header and the body, which is bounded by the section's stated size; the stream
    // then stands at the section's end. A wrong tag, a short header, a size outside the bytes
    // left or a damaged body throw ParseError (Valid() stays false for a bad header). The body
    // object is set before it reads, so a body that failed half way keeps what it read.
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;

    bool Valid() const { return _valid; }
    GlobalEnums::MHSDSectionType Type() const { return _type; }
    BaseDatabaseElement *GetListContainer() const { return _childElement.get(); }
    // Drops the body (the root does so for a second playlist form nothing will show).
    void ReleaseBody() { _childElement.reset(); }
    // The first bytes of a section: enough to check its frame and learn its type and size.
    static constexpr std::size_t FrameSize = 16;
    struct SectionFrame {
        std::int32_t type;
        std::size_t size;
    };
    // The type and stated size of a section whose first FrameSize bytes stand at offset, without
    // reading it; nullopt when they are not a section header (wrong tag, short header, a size
    // below the header). Whether the size fits is the caller's question.
    static std::optional<SectionFrame> PeekFrame(const platform::ByteView &view, std::size_t offset);

private:
    GlobalEnums::MHSDSectionType _type{0};
    bool _valid = false;
    std::unique_ptr<BaseDatabaseElement> _childElement;
};

// The raw body of a section the program does not interpret.
class RawListContainer : public BaseDatabaseElement {
public:
    explicit RawListContainer(const ListContainerHeader &) : BaseDatabaseElement(0, "") {}
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;
    const std::vector<std::uint8_t> &Bytes() const { return _unk1; }

private:
    std::vector<std::uint8_t> _unk1;
};

class AlbumListContainer : public RawListContainer {
public:
    using RawListContainer::RawListContainer;
};

class UnknownListContainer : public RawListContainer {
public:
    using RawListContainer::RawListContainer;
};
