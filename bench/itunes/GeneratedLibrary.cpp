/*
 * Builds a made-up music library as a property list tree, turns it into XML text and returns that
 * text. The tree grows from the leaves up: each track goes into the tracks dictionary, each
 * playlist into the array, and both into the root. A container owns what is put into it, so
 * freeing the root at the end releases everything. Every value is fixed or worked out from a track
 * or playlist number, so equal counts describe equal libraries.
 */
#include "GeneratedLibrary.h"

#include "itunes_host/LibraryWriter.h"

#include <plist/plist.h>

namespace benchlib {

namespace {

// The dictionary takes over the value, so callers pass a new node and must not free it or add it
// elsewhere.
void set(plist_t dict, const char *key, plist_t value)
{
    plist_dict_set_item(dict, key, value);
}

} // namespace

// A count of 0 still gives a whole library, with no tracks and five empty playlists.
std::string generateLibrary(int trackCount)
{
    plist_t root = plist_new_dict();
    set(root, "Major Version", plist_new_uint(1));
    set(root, "Minor Version", plist_new_uint(1));
    set(root, "Date", plist_new_date(320000000, 0));
    set(root, "Application Version", plist_new_string("10.2"));
    set(root, "Features", plist_new_uint(5));
    set(root, "Show Content Ratings", plist_new_bool(1));
    set(root, "Music Folder", plist_new_string("file://localhost/home/ann/Music/iTunes/iTunes%20Media/"));
    set(root, "Library Persistent ID", plist_new_string("2E4F6A1B3C5D7E90"));
    plist_t tracks = plist_new_dict();
    // Album and track number both turn over at multiples of 12: id 107 is track 12 of Album 8, and
    // id 108 is track 1 of Album 9.
    for (int id = 100; id < 100 + trackCount; ++id) {
        plist_t t = plist_new_dict();
        // Used as the key in the tracks dictionary as well; it must equal the Track ID inside, by
        // which the playlists refer to the track.
        const std::string n = std::to_string(id);
        set(t, "Track ID", plist_new_uint(id));
        set(t, "Name", plist_new_string(("Song number " + n + " & friends").c_str()));
        set(t, "Artist", plist_new_string(("Artist " + std::to_string(id % 900)).c_str()));
        set(t, "Album", plist_new_string(("Album " + std::to_string(id / 12)).c_str()));
        set(t, "Genre", plist_new_string("Rock"));
        set(t, "Kind", plist_new_string("MPEG audio file"));
        set(t, "Size", plist_new_uint(4000000 + id));
        set(t, "Total Time", plist_new_uint(215000 + id));
        set(t, "Track Number", plist_new_uint(id % 12 + 1));
        set(t, "Track Count", plist_new_uint(12));
        set(t, "Year", plist_new_uint(1990 + id % 20));
        set(t, "Date Modified", plist_new_date(300000000 + id, 0));
        set(t, "Date Added", plist_new_date(310000000 + id, 0));
        set(t, "Bit Rate", plist_new_uint(256));
        set(t, "Play Count", plist_new_uint(id % 40));
        set(t, "Rating", plist_new_uint(id % 6 * 20));
        set(t, "Persistent ID", plist_new_string(("5A1B2C3D4E" + std::to_string(100000 + id)).c_str()));
        set(t, "Track Type", plist_new_string("File"));
        set(t, "Location",
            plist_new_string(("file://localhost/home/ann/Music/iTunes/iTunes%20Media/Music/Artist%20" +
                              std::to_string(id % 900) + "/Album%20" + std::to_string(id / 12) + "/" + n +
                              "%20Song%20number%20" + n + ".mp3")
                                 .c_str()));
        set(tracks, n.c_str(), t);
    }
    set(root, "Tracks", tracks);
    plist_t playlists = plist_new_array();
    for (int p = 0; p < 5; ++p) {
        plist_t list = plist_new_dict();
        set(list, "Name", plist_new_string(p == 0 ? "Library" : ("Playlist " + std::to_string(p)).c_str()));
        // Only the first playlist gets the key at all; the others leave it out instead of storing
        // false.
        if (p == 0)
            set(list, "Master", plist_new_bool(1));
        set(list, "Playlist ID", plist_new_uint(200000 + p));
        set(list, "Playlist Persistent ID", plist_new_string(("7F00000000000" + std::to_string(100 + p)).c_str()));
        set(list, "All Items", plist_new_bool(1));
        plist_t items = plist_new_array();
        // The first playlist steps by 1 and takes every track. Playlists 1 to 4 step by 8 to 11,
        // so playlist 1 holds 100, 108, 116 and so on, always ids that exist.
        for (int id = 100; id < 100 + trackCount; id += (p == 0 ? 1 : 7 + p)) {
            plist_t item = plist_new_dict();
            set(item, "Track ID", plist_new_uint(id));
            // The array now owns the item.
            plist_array_append_item(items, item);
        }
        set(list, "Playlist Items", items);
        plist_array_append_item(playlists, list);
    }
    set(root, "Playlists", playlists);
    // The text is a separate string, made while the tree still exists, so it outlives the free
    // below.
    std::string text = itunes_host::writeLibraryXml(root);
    plist_free(root);
    return text;
}

} // namespace benchlib
