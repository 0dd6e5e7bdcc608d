/*
 * Turns the playlists section of the library text into playlist objects. The list's Parse cuts the
 * section at each name token and hands every piece to iTunesPlaylist::Parse, which scans it with
 * one shared table of handlers that write into the playlist they are given. Playlists that end up
 * with a persistent id go through Add, which keeps the ordered list and the lookup by id in step.
 */
#include "itunes/iTunesPlaylist.h"

namespace itunes {

namespace {

// iTunes writes every playlist's name first, key and value on one line; the text is cut there.
constexpr std::string_view kNameToken = "<key>Name</key><string>";

void Name(iTunesPlaylist &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.Name = DecodeHTMLEntities(Grab::String(data, value));
}

void Master(iTunesPlaylist &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.Master = Grab::Boolean(data, value);
}

void PlaylistID(iTunesPlaylist &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.PlaylistID = int32OrZero(Grab::Integer(data, value));
}

void PlaylistPersistentID(iTunesPlaylist &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.PlaylistPersistentID = std::string(Grab::String(data, value));
}

void ParentPersistentID(iTunesPlaylist &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.ParentPersistentID = std::string(Grab::String(data, value));
}

void TrackID(iTunesPlaylist &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    // Appends where the other handlers assign, so a track listed twice in a playlist gives two
    // elements.
    info.PlaylistTracks.push_back({int32OrZero(Grab::Integer(data, value))});
}

void DistinguishedKind(iTunesPlaylist &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.DistinguishedKind = int32OrZero(Grab::Integer(data, value));
}

void SmartInfo(iTunesPlaylist &info, std::string_view, std::size_t, std::size_t, std::size_t)
{
    // The presence of the key is what counts; its value is not read.
    info.Smart = true;
}

// One handler body for all the kind flags, with the kind as template argument. A false flag leaves
// Type alone instead of resetting it: "Music" true followed by "Folder" false stays Music.
template <iTunesPlaylist::PlaylistType Kind>
void flagKey(iTunesPlaylist &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    if (Grab::Boolean(data, value))
        info.Type = Kind;
}

KeyTokenizer<iTunesPlaylist> build()
{
    using T = iTunesPlaylist::PlaylistType;
    KeyTokenizer<iTunesPlaylist> tokens;
    tokens.TokenHandler("Name", &Name);
    tokens.TokenHandler("Master", &Master);
    tokens.TokenHandler("Playlist ID", &PlaylistID);
    tokens.TokenHandler("Playlist Persistent ID", &PlaylistPersistentID);
    tokens.TokenHandler("Parent Persistent ID", &ParentPersistentID);
    tokens.TokenHandler("Track ID", &TrackID);
    tokens.TokenHandler("Distinguished Kind", &DistinguishedKind);
    tokens.TokenHandler("Music", &flagKey<T::Music>);
    tokens.TokenHandler("Movies", &flagKey<T::Movies>);
    tokens.TokenHandler("TV Shows", &flagKey<T::TVShows>);
    tokens.TokenHandler("Podcasts", &flagKey<T::Podcasts>);
    tokens.TokenHandler("Audiobooks", &flagKey<T::Audiobooks>);
    tokens.TokenHandler("Purchased Music", &flagKey<T::PurchasedMusic>);
    tokens.TokenHandler("Party Shuffle", &flagKey<T::PartyShuffle>);
    tokens.TokenHandler("iTunesU", &flagKey<T::iTunesU>);
    tokens.TokenHandler("Folder", &flagKey<T::Folder>);
    tokens.TokenHandler("Smart Info", &SmartInfo);
    return tokens;
}

// Built once and never changed; the playlist being filled is a parameter of each scan.
const KeyTokenizer<iTunesPlaylist> &iTunesPlaylistTokens()
{
    static const KeyTokenizer<iTunesPlaylist> tokens = build();
    return tokens;
}

} // namespace

std::optional<ParseError> iTunesPlaylist::Parse(std::string_view data)
{
    return ScanKeys(data, iTunesPlaylistTokens(), *this);
}

std::optional<ParseError> iTunesPlaylistList::Parse(std::string_view data)
{
    // Declared outside the loop so that its buffer is reused from one piece to the next.
    std::string text;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = data.find(kNameToken, begin);
        // A section "A, token, B, token, C" gives the pieces A, B and C; the last runs to the end
        // of the data. A is what precedes the first name and is scanned like the others, then
        // dropped below unless it holds a persistent id. An empty section still makes one pass.
        const std::string_view field = data.substr(begin, end == std::string_view::npos ? data.npos : end - begin);
        auto playlist = std::make_shared<iTunesPlaylist>();
        // The name token goes back in front of each field, so the playlist's own "Name" is read.
        text.assign(kNameToken);
        text.append(field);
        if (auto error = playlist->Parse(text))
            return error;
        if (!playlist->PlaylistPersistentID.empty())
            Add(std::move(playlist));
        if (end == std::string_view::npos)
            return std::nullopt;
        // Steps over the token itself; starting at end would find the same token again and never
        // finish. begin is at most data.size(), which substr accepts.
        begin = end + kNameToken.size();
    }
}

std::shared_ptr<iTunesPlaylist> iTunesPlaylistList::GetPlaylist(std::int32_t playlistID) const
{
    const auto found = PlaylistsDictionary.find(playlistID);
    return found == PlaylistsDictionary.end() ? nullptr : found->second;
}

void iTunesPlaylistList::Add(std::shared_ptr<iTunesPlaylist> playlist)
{
    // The id must already be parsed, as it is the lookup key. The pointer is copied here before
    // the next line moves it away; in the reverse order this line would dereference null. With an
    // equal id the lookup entry is replaced, while the vector keeps both playlists.
    PlaylistsDictionary[playlist->PlaylistID] = playlist;
    Playlists.push_back(std::move(playlist));
}

} // namespace itunes
