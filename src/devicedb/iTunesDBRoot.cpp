#include "devicedb/iTunesDBRoot.h"

#include "devicedb/Inflate.h"
#include "devicedb/ListContainerHeader.h"
#include "devicedb/PlaylistList.h"

#include <algorithm>

namespace {
namespace mhbd {
constexpr std::int32_t RequiredHeaderSize = 50;
constexpr std::size_t SectionSize = 8, Unk1 = 12, VersionNumber = 16, ListContainerCount = 20, Id = 24,
                      HashingScheme = 48;
} // namespace mhbd
} // namespace

iTunesDBRoot::iTunesDBRoot() : BaseDatabaseElement(mhbd::RequiredHeaderSize, "mhbd") {}
iTunesDBRoot::~iTunesDBRoot() = default;

bool iTunesDBRoot::ReadRootHeader(DatabaseStream &stream)
{
    const std::size_t start = stream.Position();
    if (stream.Remaining() < 8 || !ReadHeaderStart(stream, "mhbd"))
        return false;
    stream.SetPosition(start);
    Chunk chunk = TakeChunk(stream, "mhbd", Frame::Counted);
    const platform::ByteView &h = chunk.header;
    _sectionSize = h.i32le(mhbd::SectionSize);
    _unk1 = h.i32le(mhbd::Unk1);
    _versionNumber = h.i32le(mhbd::VersionNumber);
    _listContainerCount = h.i32le(mhbd::ListContainerCount);
    _id = h.u64le(mhbd::Id);
    _hashingScheme = static_cast<std::int16_t>(h.u16le(mhbd::HashingScheme));
    _valid = true;
    return true;
}

void iTunesDBRoot::CountSection(const DatabaseStream &stream, std::size_t at)
{
    stream.CheckStop();
    if (_childSections.size() >= MaximumSectionCount)
        stream.View().fail(at, "more than " + std::to_string(MaximumSectionCount) + " sections");
}

void iTunesDBRoot::ReadSection(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    using enum GlobalEnums::MHSDSectionType;
    // Once a first playlist form is coming, the second form can never be shown: free it before
    // the first is read, so a large library holds only one of them at a time.
    if (const auto frame = ListContainerHeader::PeekFrame(stream.View(), stream.Position()))
        if (frame->type == static_cast<std::int32_t>(PlaylistListSection) && _firstPlaylistsV2 && !_firstPlaylists)
            _firstPlaylistsV2->ReleaseBody();
    _childSections.push_back(std::make_unique<ListContainerHeader>());
    ListContainerHeader &section = *_childSections.back();
    try {
        section.Read(device, stream);
    } catch (...) {
        // A header that was no section header leaves nothing behind; a section whose body failed
        // half way keeps what it read.
        if (!section.Valid())
            _childSections.pop_back();
        throw;
    }
    ListContainerHeader **first = nullptr;
    switch (section.Type()) {
    case TrackListSection:
        first = &_firstTracks;
        break;
    case PlaylistListSection:
        first = &_firstPlaylists;
        break;
    case PlaylistListV2Section:
        first = &_firstPlaylistsV2;
        break;
    default:
        return;
    }
    if (*first) {
        section.ReleaseBody(); // a lookup returns the first of its type only
        return;
    }
    *first = &section;
    if (_firstPlaylists && _firstPlaylistsV2)
        _firstPlaylistsV2->ReleaseBody();
}

void iTunesDBRoot::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    if (!ReadRootHeader(stream))
        return;
    // Sections follow one another to the end of the file; anything there that is not a section
    // header is damage, and the read stops (stepping on through it would hold a placeholder for
    // every few bytes of it).
    while (!stream.AtEnd()) {
        CountSection(stream, stream.Position());
        ReadSection(device, stream);
        stream.Passed();
    }
}

ListContainerHeader *iTunesDBRoot::GetChildSection(GlobalEnums::MHSDSectionType type) const
{
    for (const auto &section : _childSections)
        if (section->Valid() && section->Type() == type)
            return section.get();
    return nullptr;
}

std::shared_ptr<PlaylistList> iTunesDBRoot::GetPlaylistList() const
{
    for (auto type :
         {GlobalEnums::MHSDSectionType::PlaylistListSection, GlobalEnums::MHSDSectionType::PlaylistListV2Section})
        if (ListContainerHeader *section = GetChildSection(type))
            if (auto *container = dynamic_cast<PlaylistListContainer *>(section->GetListContainer()))
                return container->GetPlaylistsList();
    return nullptr;
}

void iTunesCDBRoot::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    if (!ReadRootHeader(stream))
        return;
    // The compressed body runs from the header's end to the stated size; a file shorter than
    // that gives what it has, and a size below the header gives no body.
    const std::size_t headerEnd = stream.Position();
    const std::size_t stated = _sectionSize > 0 ? static_cast<std::size_t>(_sectionSize) : 0;
    const std::size_t end = std::clamp(stated, headerEnd, stream.Length());
    DatabaseStream body = stream.Take(end - headerEnd, "compressed body");
    ZlibReader inflater(body.View().bytes());
    auto inflate = [&](std::vector<std::uint8_t> &into, std::size_t count) {
        if (auto read = inflater.Read(into, count); !read)
            body.View().fail(inflater.Consumed(), read.error().message);
    };
    const ReadHooks sectionHooks{stream.Stop(), nullptr};
    // One section inflated at a time: its frame first, checked before the rest is inflated.
    std::vector<std::uint8_t> section;
    std::size_t offset = 0; // of the section in the inflated bytes
    for (;;) {
        section.clear();
        inflate(section, ListContainerHeader::FrameSize);
        if (section.empty())
            break;
        CountSection(body, offset);
        const platform::ByteView frameView(std::as_bytes(std::span(section)), offset, "inflated body");
        const auto frame = ListContainerHeader::PeekFrame(frameView, 0);
        if (!frame)
            frameView.fail(0, "inflated bytes at offset " + std::to_string(offset) + " are not a section header");
        inflate(section, frame->size - std::min(frame->size, section.size()));
        if (section.size() < frame->size)
            frameView.fail(0, "inflated body ends inside a section of " + std::to_string(frame->size) + " bytes");
        // Offsets in the inflated bytes are not offsets in the file: only the stop request goes in.
        DatabaseStream sectionStream(platform::ByteView(std::as_bytes(std::span(section)), offset, "inflated body"),
                                     &sectionHooks);
        ReadSection(device, sectionStream);
        offset += section.size();
        body.Passed(inflater.Consumed());
    }
}
