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
// What the root steps over after a section header it cannot read: the tag and size words.
constexpr std::size_t FailedSectionStep = 8;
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

void iTunesDBRoot::ReleaseSecondPlaylistForm()
{
    for (const auto &section : _childSections)
        if (section->Valid() && section->Type() == GlobalEnums::MHSDSectionType::PlaylistListV2Section)
            section->ReleaseBody();
}

void iTunesDBRoot::ReadSections(IMusicDatabaseDevice *device, DatabaseStream &sections, bool fromFile)
{
    using enum GlobalEnums::MHSDSectionType;
    while (!sections.AtEnd()) {
        const std::size_t start = sections.Position();
        // Once a first playlist form is coming, the second form can never be shown: free it
        // before the first is read, so a large library holds only one of them at a time.
        if (ListContainerHeader::PeekType(sections) == static_cast<std::int32_t>(PlaylistListSection))
            ReleaseSecondPlaylistForm();
        _childSections.push_back(std::make_unique<ListContainerHeader>());
        ListContainerHeader &section = *_childSections.back();
        section.Read(device, sections);
        if (section.Valid() && section.Type() == PlaylistListV2Section && GetChildSection(PlaylistListSection))
            section.ReleaseBody();
        if (!section.Valid()) {
            // Devices do not write such a header; step over its first words and look again.
            _warnings.push_back("section header at offset " + std::to_string(sections.View().baseOffset() + start) +
                                " is not \"mhsd\"; skipped " + std::to_string(FailedSectionStep) + " bytes");
            sections.SetPosition(start + FailedSectionStep);
        }
        if (fromFile && SectionsConsumed)
            SectionsConsumed(sections.Position());
    }
}

void iTunesDBRoot::Read(IMusicDatabaseDevice *device, DatabaseStream &stream)
{
    if (!ReadRootHeader(stream))
        return;
    ReadSections(device, stream, true);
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
    for (auto type : {GlobalEnums::MHSDSectionType::PlaylistListSection, GlobalEnums::MHSDSectionType::PlaylistListV2Section})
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
    auto inflated = InflateZlib(body.View().bytes());
    if (!inflated)
        body.View().fail(0, inflated.error().message);
    DatabaseStream sections(platform::ByteView(std::as_bytes(std::span(inflated.value())), 0, "inflated body"));
    ReadSections(device, sections, false);
}
