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
    const std::size_t start = stream.Position();
    if (!ReadHeaderStart(stream, "mhsd"))
        return;
    stream.SetPosition(start);
    Chunk chunk = TakeChunk(stream, "mhsd", Frame::Sized);
    _valid = true;
    _type = static_cast<GlobalEnums::MHSDSectionType>(chunk.header.i32le(MhsdType));
    using enum GlobalEnums::MHSDSectionType;
    switch (_type) {
    case TrackListSection: _childElement = std::make_unique<TrackListContainer>(*this); break;
    case PlaylistListSection: _childElement = std::make_unique<PlaylistListContainer>(*this); break;
    case PlaylistListV2Section: _childElement = std::make_unique<PlaylistListV2Container>(*this); break;
    case AlbumListSection: _childElement = std::make_unique<AlbumListContainer>(*this); break;
    default: _childElement = std::make_unique<UnknownListContainer>(*this); break;
    }
    _childElement->Read(device, chunk.body);
}

std::int32_t ListContainerHeader::PeekType(const DatabaseStream &stream)
{
    const platform::ByteView &view = stream.View();
    const std::size_t at = stream.Position();
    if (!view.has(at, MhsdType + 4) || view.tag4(at) != "mhsd")
        return 0;
    const std::int32_t headerSize = view.i32le(at + 4), sectionSize = view.i32le(at + 8);
    if (headerSize < MhsdRequiredHeaderSize || sectionSize < headerSize ||
        static_cast<std::size_t>(sectionSize) > stream.Remaining())
        return 0;
    return view.i32le(at + MhsdType);
}

void RawListContainer::Read(IMusicDatabaseDevice *, DatabaseStream &stream)
{
    _unk1 = stream.View().copy(stream.Position(), stream.Remaining());
    stream.SetPosition(stream.Length());
}
