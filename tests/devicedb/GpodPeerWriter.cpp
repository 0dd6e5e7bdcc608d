// gpod_peer_writer FOLDER: writes a real "iTunesDB" with libgpod into FOLDER, and beside it
// "manifest.tsv", what was written in the one-record-per-line form of itdbdump. The manifest is
// written after itdb_write_file, which renumbers the track ids. Test-only: the program never
// links libgpod.

#include "itdbdump/DatabaseDump.h"

#include <gpod/itdb.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds a small library in memory through libgpod, saves it, then describes what was saved as
// manifest lines. Tracks come from addTrack, which hands each one to the database, while main
// keeps the pointers in a vector so that playlists can pick members by index. Both manifest loops
// walk the database's own lists after the save and pass text through field, so order, ids and
// fallback names must agree with the reader's dump. If the save fails, the program exits with 1
// before a manifest is opened.
struct Made {
    Itdb_Track *track;
};

// Text is duplicated with g_strdup because a track releases its strings with g_free, so a literal
// or a c_str() pointer can't be stored directly. The numbers derive from n to make tracks differ:
// n = 7 gives size 1006839, length 68638, rating 20, play count 0, disc 2 and year 1997.
Itdb_Track *addTrack(Itdb_iTunesDB *db, const char *title, const char *artist, const char *album, const char *genre,
                     const char *composer, const char *albumArtist, guint32 mediaType, int n)
{
    Itdb_Track *t = itdb_track_new();
    t->title = g_strdup(title);
    t->artist = g_strdup(artist);
    t->album = g_strdup(album);
    t->genre = g_strdup(genre);
    t->composer = composer ? g_strdup(composer) : nullptr;
    t->albumartist = albumArtist ? g_strdup(albumArtist) : nullptr;
    t->ipod_path = g_strdup_printf(":iPod_Control:Music:F%02d:T%04d.m4a", n % 50, n);
    t->size = 1000000u + static_cast<guint32>(n) * 977u;
    t->tracklen = 60000 + n * 1234;
    t->rating = static_cast<guint32>((n % 6) * 20);
    t->playcount = static_cast<guint32>(n % 7);
    t->track_nr = n;
    t->cd_nr = 1 + n % 2;
    t->year = 1990 + n;
    t->mediatype = mediaType;
    // Position -1 appends. The database owns the track from here on, and itdb_free releases it.
    itdb_track_add(db, t, -1);
    return t;
}

// Null and empty text both take the fallback, and the result is escaped so that a tab or line feed
// in a title can't split a manifest record.
std::string field(const char *text, const char *fallback = "")
{
    return itdbdump::escape(text && *text ? text : fallback);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gpod_peer_writer FOLDER\n");
        return 64;
    }
    const std::string folder = argv[1];
    Itdb_iTunesDB *db = itdb_new();

    const std::string longText(700, 'L');
    std::vector<Itdb_Track *> tracks;
    const guint32 mediaTypes[] = {ITDB_MEDIATYPE_AUDIO,
                                  ITDB_MEDIATYPE_MOVIE,
                                  ITDB_MEDIATYPE_PODCAST,
                                  ITDB_MEDIATYPE_AUDIOBOOK,
                                  ITDB_MEDIATYPE_MUSICVIDEO,
                                  ITDB_MEDIATYPE_TVSHOW,
                                  ITDB_MEDIATYPE_PODCAST | ITDB_MEDIATYPE_MOVIE,
                                  ITDB_MEDIATYPE_PODCAST | ITDB_MEDIATYPE_AUDIOBOOK};
    int n = 0;
    for (guint32 type : mediaTypes) {
        ++n;
        tracks.push_back(addTrack(db, ("Title " + std::to_string(n)).c_str(), "Artist", "Album", "Genre", "Composer",
                                  "Album Artist", type, n));
    }
    tracks.push_back(addTrack(db, "Ünïcödé — 日本語 🎵", "Björk", "Ωmega", "Électro", "作曲家", "Sigur Rós",
                              ITDB_MEDIATYPE_AUDIO, ++n));
    // Covers text longer than a short buffer, the two characters the manifest uses as separators,
    // and a null composer and album artist.
    tracks.push_back(addTrack(db, longText.c_str(), longText.c_str(), "A\ttab", "line\nfeed", nullptr, nullptr,
                              ITDB_MEDIATYPE_AUDIO, ++n));

    // The cross-check test looks playlists up by position, so this order matters: master 0,
    // Repeats 1, Podcasts 2, Smart 3, nameless 4.
    Itdb_Playlist *master = itdb_playlist_new("Peer iPod", FALSE);
    itdb_playlist_set_mpl(master);
    itdb_playlist_add(db, master, -1);
    for (Itdb_Track *t : tracks)
        itdb_playlist_add_track(master, t, -1);

    Itdb_Playlist *mix = itdb_playlist_new("Repeats", FALSE);
    itdb_playlist_add(db, mix, -1);
    // Five entries but three distinct tracks: the file stores all five, while the manifest line
    // lists the tracks at 3, 0 and 8 once each.
    for (int i : {3, 0, 3, 8, 0})
        itdb_playlist_add_track(mix, tracks[i], -1);

    Itdb_Playlist *podcasts = itdb_playlist_new("Podcasts", FALSE);
    itdb_playlist_set_podcasts(podcasts);
    itdb_playlist_add(db, podcasts, -1);
    itdb_playlist_add_track(podcasts, tracks[2], -1);
    itdb_playlist_add_track(podcasts, tracks[6], -1);

    Itdb_Playlist *smart = itdb_playlist_new("Smart", TRUE);
    // With live updating off, the membership is the one track added by hand, not a result of the
    // rules.
    smart->splpref.liveupdate = FALSE;
    itdb_playlist_add(db, smart, -1);
    itdb_playlist_add_track(smart, tracks[1], -1);

    Itdb_Playlist *nameless = itdb_playlist_new("", FALSE);
    itdb_playlist_add(db, nameless, -1);
    itdb_playlist_add_track(nameless, tracks[9], -1);

    GError *error = nullptr;
    const std::string file = folder + "/iTunesDB";
    if (!itdb_write_file(db, file.c_str(), &error)) {
        std::fprintf(stderr, "gpod_peer_writer: %s\n", error ? error->message : "write failed");
        return 1;
    }

    std::ofstream manifest(folder + "/manifest.tsv", std::ios::binary);
    for (GList *l = db->tracks; l; l = l->next) {
        const auto *t = static_cast<Itdb_Track *>(l->data);
        // The leading colon is dropped to match the reader's form of a path:
        // ":iPod_Control:Music:F01:T0001.m4a" becomes "iPod_Control:Music:F01:T0001.m4a".
        const char *path = t->ipod_path && t->ipod_path[0] == ':' ? t->ipod_path + 1 : t->ipod_path;
        manifest << "track\t" << t->id << '\t' << t->mediatype << '\t' << t->size << '\t' << t->tracklen << '\t'
                 << t->rating << '\t' << t->playcount << '\t' << field(t->title) << '\t'
                 << field(t->artist, "Unknown Artist") << '\t' << field(t->album, "Unknown Album") << '\t'
                 << field(t->genre, "Unknown Genre") << '\t' << field(t->composer) << '\t' << field(t->albumartist)
                 << '\t' << t->track_nr << '\t' << t->cd_nr << '\t' << t->year << '\t' << field(path) << '\n';
    }
    for (GList *l = db->playlists; l; l = l->next) {
        const auto *p = static_cast<Itdb_Playlist *>(l->data);
        manifest << "playlist\t" << field(p->name) << '\t'
                 << (itdb_playlist_is_mpl(const_cast<Itdb_Playlist *>(p)) ? 1 : 0) << '\t'
                 << (itdb_playlist_is_podcasts(const_cast<Itdb_Playlist *>(p)) ? 1 : 0) << '\t';
        // Holds the ids already printed, in first-seen order. While it is empty no comma is due,
        // so a playlist without members ends in an empty column.
        std::vector<guint32> seen;
        for (GList *m = p->members; m; m = m->next) {
            const guint32 id = static_cast<Itdb_Track *>(m->data)->id;
            bool repeat = false;
            for (guint32 s : seen)
                repeat = repeat || s == id;
            if (!repeat) {
                manifest << (seen.empty() ? "" : ",") << id;
                seen.push_back(id);
            }
        }
        manifest << '\n';
    }
    itdb_free(db);
    return 0;
}
