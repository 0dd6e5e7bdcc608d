/*
 * Reads one "mhsd" section: the frame is checked first, then the type number picks the class that
 * reads the body from a stream bounded to that section. PeekFrame applies the same frame rules to
 * bytes not yet read as a section, and answers with nullopt where Read throws.
 */
#include "devicedb/ListContainerHeader.h"

#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"

namespace {
constexpr std::int32_t MhsdRequiredHeaderSize = 16;
constexpr std::size_t MhsdType = 12;
} // namespace

ListContainerHeader::ListContainerHeader() : BaseDatabaseElement(MhsdRequiredHeaderSize, "mhsd") {}

void ListContainerHeader::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    Chunk chunk = TakeChunk(stream, "mhsd", Frame::Sized);
    // Set once the frame has passed, so a body that throws later still leaves Valid() true.
    _valid = true;
    _type = static_cast<GlobalEnums::MHSDSectionType>(chunk.header.i32le(MhsdType));
    using enum GlobalEnums::MHSDSectionType;
    switch (_type) {
    case TrackListSection:
        _childElement = std::make_unique<TrackListContainer>(*this);
        break;
    case PlaylistListSection:
        _childElement = std::make_unique<PlaylistListContainer>(*this);
        break;
    case PlaylistListV2Section:
        _childElement = std::make_unique<PlaylistListV2Container>(*this);
        break;
    case AlbumListSection:
        _childElement = std::make_unique<AlbumListContainer>(*this);
        break;
    default:
        _childElement = std::make_unique<UnknownListContainer>(*this);
        break;
    }
    _childElement->Read(device, chunk.body);
}

std::optional<ListContainerHeader::SectionFrame> ListContainerHeader::PeekFrame(const platform::ByteView &view,
                                                                                std::size_t offset)
{
    if (!view.has(offset, FrameSize))
        return std::nullopt;
    ListContainerHeader header;
    for (std::size_t i = 0; i < 4; ++i)
        header._identifier[i] = static_cast<char>(view.u8(offset + i));
    header._headerSize = view.i32le(offset + 4);
    const std::int32_t sectionSize = view.i32le(offset + 8);
    // Comparing with the header size also turns away negative sizes before the cast to size_t:
    // header 96 with section 80 gives nullopt.
    if (!header.ValidateHeader("mhsd") || sectionSize < header._headerSize)
        return std::nullopt;
    return SectionFrame{view.i32le(offset + MhsdType), static_cast<std::size_t>(sectionSize)};
}

void RawListContainer::Read(IMusicDatabaseDevice *, DatabaseStream &stream)
{
    // Copied, because the bytes under the stream may be unmapped once the read ends.
    _unk1 = stream.View().copy(stream.Position(), stream.Remaining());
    stream.SetPosition(stream.Length());
}
