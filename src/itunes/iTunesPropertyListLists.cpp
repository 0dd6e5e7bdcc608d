// The tracks and playlists of a library that is not laid out as iTunes writes it, read from its
// property-list tree: the same fields as the key scan reads from iTunes' own layout.

#include "itunes/PropertyList.h"
#include "itunes/iTunesClass.h"

namespace itunes {

namespace {

// A key that yields no string reads as empty, so callers need not tell a missing entry from an
// empty one.
std::string text(plist_t dict, const char *key)
{
    return stringValue(dictItem(dict, key)).value_or("");
}

std::int32_t int32(plist_t dict, const char *key)
{
    return int32OrZero(integerValue(dictItem(dict, key)).value_or(0));
}

// Null and nodes of another type read as false: the type is checked before libplist is asked for
// the value, and value starts at 0.
bool isTrue(plist_t node)
{
    std::uint8_t value = 0;
    if (node && plist_get_node_type(node) == PLIST_BOOLEAN)
        plist_get_bool_val(node, &value);
    return value != 0;
}

// Builds a track from one dictionary; absent keys give empty texts and zeros. The property-list
// parser has already resolved XML entities, so the texts are not decoded again as they are in the
// key scan.
std::shared_ptr<iTunesTrack> trackFrom(plist_t dict)
{
    auto track = std::make_shared<iTunesTrack>();
    track->TrackID = int32(dict, "Track ID");
    track->PersistentID = text(dict, "Persistent ID");
    track->Name = text(dict, "Name");
    track->Artist = text(dict, "Artist");
    track->Album = text(dict, "Album");
    track->Genre = text(dict, "Genre");
    track->Kind = text(dict, "Kind");
    // Not narrowed to 32 bits as the other numbers are, since a file can be larger than that
    // range.
    track->Size = integerValue(dictItem(dict, "Size")).value_or(0);
    track->TotalTime = int32(dict, "Total Time");
    track->Rating = int32(dict, "Rating");
    track->Location = text(dict, "Location");
    track->BitRate = int32(dict, "Bit Rate");
    return track;
}

std::shared_ptr<iTunesPlaylist> playlistFrom(plist_t dict)
{
    using Type = iTunesPlaylist::PlaylistType;
    // The key names must match those registered for the key scan in iTunesPlaylist.cpp, or the two
    // roads would give the same playlist different types.
    static const std::pair<const char *, Type> flags[] = {{"Music", Type::Music},
                                                          {"Movies", Type::Movies},
                                                          {"TV Shows", Type::TVShows},
                                                          {"Podcasts", Type::Podcasts},
                                                          {"Audiobooks", Type::Audiobooks},
                                                          {"Purchased Music", Type::PurchasedMusic},
                                                          {"Party Shuffle", Type::PartyShuffle},
                                                          {"iTunesU", Type::iTunesU},
                                                          {"Folder", Type::Folder}};
    auto playlist = std::make_shared<iTunesPlaylist>();
    playlist->Name = text(dict, "Name");
    playlist->Master = isTrue(dictItem(dict, "Master"));
    playlist->PlaylistID = int32(dict, "Playlist ID");
    playlist->PlaylistPersistentID = text(dict, "Playlist Persistent ID");
    playlist->ParentPersistentID = text(dict, "Parent Persistent ID");
    playlist->Smart = dictItem(dict, "Smart Info") != nullptr;
    // Without this test a missing key would be stored as 0 and the default of -1, meaning no such
    // key, would be lost.
    if (dictItem(dict, "Distinguished Kind"))
        playlist->DistinguishedKind = int32(dict, "Distinguished Kind");
    // As in the text: the last true flag of the dictionary decides.
    forEachEntry(dict, [&](const std::string &key, plist_t value) {
        // The outer walk follows the dictionary, not this table, so the file's order decides:
        // "Folder" then "Music", both true, gives Music, where a walk over the table would end on
        // Folder.
        for (const auto &[name, type] : flags)
            if (key == name && isTrue(value))
                playlist->Type = type;
        return true;
    });
    const plist_t items = dictItem(dict, "Playlist Items");
    // A missing or non-array entry counts as zero items, which keeps the array calls below to real
    // arrays.
    const std::uint32_t count = items && plist_get_node_type(items) == PLIST_ARRAY ? plist_array_get_size(items) : 0;
    // Items without an integer "Track ID" are skipped, so PlaylistTracks can be shorter than the
    // array.
    for (std::uint32_t i = 0; i < count; ++i)
        if (const auto id = integerValue(dictItem(plist_array_get_item(items, i), "Track ID")))
            playlist->PlaylistTracks.push_back({int32OrZero(*id)});
    return playlist;
}

} // namespace

// rootNode must be a libplist node; it travels as void * so that the class declaration names no
// libplist type. Tracks and playlists are added to whatever the lists already hold.
void iTunesClass::readListsFromPropertyList(void *rootNode, bool readTracks, bool readPlaylists)
{
    const auto root = static_cast<plist_t>(rootNode);
    // The key of each entry is ignored: a track's id comes from "Track ID" inside its dictionary.
    // Entries that are not dictionaries are passed over.
    if (readTracks)
        forEachEntry(dictItem(root, "Tracks"), [this](const std::string &, plist_t value) {
            if (plist_get_node_type(value) == PLIST_DICT)
                mTracks.Add(trackFrom(value));
            return true;
        });
    if (readPlaylists) {
        const plist_t playlists = dictItem(root, "Playlists");
        const std::uint32_t count =
            playlists && plist_get_node_type(playlists) == PLIST_ARRAY ? plist_array_get_size(playlists) : 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const plist_t dict = plist_array_get_item(playlists, i);
            if (plist_get_node_type(dict) != PLIST_DICT)
                continue;
            auto playlist = playlistFrom(dict);
            // The same rule as in the key scan: a playlist without a persistent id is not kept.
            if (!playlist->PlaylistPersistentID.empty())
                mPlaylists.Add(std::move(playlist));
        }
    }
    // Has to come last, because linking needs both lists filled; with only one of them read there
    // is nothing to match.
    if (readTracks && readPlaylists)
        linkPlaylists();
}

} // namespace itunes
