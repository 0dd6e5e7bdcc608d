#include "itunes/iTunesTrackList.h"

namespace itunes {

namespace {
// Each track's dictionary closes at the second indentation level, so its closing tag is
// followed by a line end and the tab that starts the next entry's key.
constexpr std::string_view kTrackSeparator = "</dict>\n\t";
} // namespace

std::optional<ParseError> iTunesTrackList::Parse(std::string_view data)
{
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = data.find(kTrackSeparator, begin);
        const std::string_view piece = data.substr(begin, end == std::string_view::npos ? data.npos : end - begin);
        auto track = std::make_shared<iTunesTrack>();
        if (auto error = track->Parse(piece))
            return error;
        Add(std::move(track));
        if (end == std::string_view::npos)
            return std::nullopt;
        begin = end + kTrackSeparator.size();
    }
}

std::shared_ptr<iTunesTrack> iTunesTrackList::GetTrackById(std::int32_t id) const
{
    const auto found = idDictionary.find(id);
    return found == idDictionary.end() ? nullptr : found->second;
}

std::shared_ptr<iTunesTrack> iTunesTrackList::GetTrackByPersistentId(std::string_view id) const
{
    const auto found = persistentIdDictionary.find(asciiLower(id));
    return found == persistentIdDictionary.end() ? nullptr : found->second;
}

void iTunesTrackList::Add(std::shared_ptr<iTunesTrack> track)
{
    idDictionary[track->TrackID] = track;
    persistentIdDictionary[asciiLower(track->PersistentID)] = track;
    Tracks.push_back(std::move(track));
}

} // namespace itunes
