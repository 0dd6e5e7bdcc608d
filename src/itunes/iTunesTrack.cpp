/*
 * Fills a track from its part of the library text and gives access to the audio file it names.
 * Parse runs the key scan with one shared handler table. FolderItem turns Location into a file
 * reference on first use and keeps it, and both FolderItemElfData, which reads the file's bytes,
 * and FileMappingMBS, which maps them, go through it. Location must therefore be final before any
 * of these is called: a later change is not picked up.
 */
#include "itunes/iTunesTrack.h"

#include "itunes/iTunesSpecialFolder.h"
#include "platform/Owners.h"

#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace itunes {

namespace {

// Track texts are stored with XML's entities; they read as the characters they stand for.
std::string text(std::string_view data, std::size_t value)
{
    return DecodeHTMLEntities(Grab::String(data, value));
}

std::int32_t int32(std::string_view data, std::size_t value)
{
    return int32OrZero(Grab::Integer(data, value));
}

// One handler per field: the text keys decode entities, the numeric keys keep 32 bits.
template <std::string iTunesTrack::*Field>
void textKey(iTunesTrack &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.*Field = text(data, value);
}

// The member to fill is a template argument, so each key gets its own function with the signature
// the table expects.
template <std::int32_t iTunesTrack::*Field>
void intKey(iTunesTrack &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.*Field = int32(data, value);
}

void Size(iTunesTrack &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    // Stored without int32OrZero, because a file of more than 2,147,483,647 bytes does not fit in
    // 32 bits.
    info.Size = Grab::Integer(data, value);
}

KeyTokenizer<iTunesTrack> build()
{
    KeyTokenizer<iTunesTrack> tokens;
    tokens.TokenHandler("Track ID", &intKey<&iTunesTrack::TrackID>);
    tokens.TokenHandler("Persistent ID", &textKey<&iTunesTrack::PersistentID>);
    tokens.TokenHandler("Name", &textKey<&iTunesTrack::Name>);
    tokens.TokenHandler("Artist", &textKey<&iTunesTrack::Artist>);
    tokens.TokenHandler("Album", &textKey<&iTunesTrack::Album>);
    tokens.TokenHandler("Genre", &textKey<&iTunesTrack::Genre>);
    tokens.TokenHandler("Kind", &textKey<&iTunesTrack::Kind>);
    tokens.TokenHandler("Size", &Size);
    tokens.TokenHandler("Total Time", &intKey<&iTunesTrack::TotalTime>);
    tokens.TokenHandler("Rating", &intKey<&iTunesTrack::Rating>);
    tokens.TokenHandler("Location", &textKey<&iTunesTrack::Location>);
    tokens.TokenHandler("Bit Rate", &intKey<&iTunesTrack::BitRate>);
    return tokens;
}

// Built once and never changed: the track being filled is a parameter of each scan, so any
// number of threads may scan at once.
const KeyTokenizer<iTunesTrack> &iTunesTrackTokens()
{
    static const KeyTokenizer<iTunesTrack> tokens = build();
    return tokens;
}

} // namespace

std::optional<ParseError> iTunesTrack::Parse(std::string_view data)
{
    return ScanKeys(data, iTunesTrackTokens(), *this);
}

const platform::FolderItem &iTunesTrack::FolderItem() const
{
    // call_once lets several threads ask a finished track at the same time: one does the
    // conversion and the others wait for it. A null result is kept too, so an unusable Location is
    // not tried again.
    std::call_once(m_folderItemOnce, [this] { mFolderItem = iTunesSpecialFolder::GetFolderItemFromFileURL(Location); });
    return mFolderItem;
}

platform::Result<std::vector<std::uint8_t>> iTunesTrack::FolderItemElfData() const
{
    // Within the class the plain name FolderItem means the method, hence the qualified type.
    const platform::FolderItem &file = FolderItem();
    if (file.isNull())
        return platform::makeError(platform::Error::Code::NotFound, "the track has no local file", Location);
    // Every byte of the file is asked for; the only limit is what the file holds.
    return file.readAll(std::numeric_limits<std::uint64_t>::max());
}

// Maps the file on first use and returns the same mapping afterwards. The track keeps ownership,
// so the pointer is good until CloseFileMappingMBS or the track's end. A failure gives nullptr and
// is not remembered; the next call tries again. Unlike FolderItem this has no once-guard, so
// callers must not run it on one track from two threads at once.
const FileMapping *iTunesTrack::FileMappingMBS()
{
    if (!mFilemappingMBS) {
        if (FolderItem().isNull())
            return nullptr;
        auto mapping = FileMapping::open(FolderItem());
        if (!mapping)
            return nullptr;
        mFilemappingMBS = std::move(mapping.value());
    }
    return mFilemappingMBS.get();
}

void iTunesTrack::CloseFileMappingMBS()
{
    // Pointers handed out earlier are invalid from here on. With no mapping this does nothing, and
    // the next FileMappingMBS call maps the file afresh.
    mFilemappingMBS.reset();
}

platform::Result<std::unique_ptr<FileMapping>> FileMapping::open(const platform::FolderItem &file)
{
    // The descriptor is needed only until mmap returns; a mapping outlives the closing of its
    // file.
    const platform::UniqueFd fd(::open(file.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return platform::makeError(platform::Error::Code::Io, "cannot open the track's file", file.absolutePath());
    struct stat info {};
    std::unique_ptr<FileMapping> mapping(new FileMapping);
    // mmap rejects a length of zero, so an empty file takes the error path below, as does anything
    // that is not a regular file.
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        mapping->m_size = static_cast<std::size_t>(info.st_size);
        mapping->m_address = ::mmap(nullptr, mapping->m_size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    }
    if (!mapping->m_address || mapping->m_address == MAP_FAILED) {
        // mmap signals failure with MAP_FAILED, which is not null. Returning destroys mapping, and
        // its destructor unmaps every non-null address, so the marker must be cleared first.
        mapping->m_address = nullptr;
        return platform::makeError(platform::Error::Code::Io, "cannot map the track's file", file.absolutePath());
    }
    return mapping;
}

FileMapping::~FileMapping()
{
    if (m_address)
        ::munmap(m_address, m_size);
}

} // namespace itunes
