// The benchmark's peer: libgpod, a real producer and reader of device databases.
//   gpod_bench_peer write TRACKS FILE   writes a database of that many tracks and two playlists
//   gpod_bench_peer dump FILE           parses FILE and prints it as itdbdump does
// Benchmark-only: the program never links libgpod.

#include "itdbdump/DatabaseDump.h"

#include <gpod/itdb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A null and an empty text both become the fallback. The result then goes through itdbdump's own
// escape, so both programs print texts in the same form.
std::string field(const char *text, const char *fallback = "")
{
    return itdbdump::escape(text && *text ? text : fallback);
}

// Builds the whole database in memory, then writes it in one call. Every value follows from the
// track number, so the same count gives the same tracks each time. Returns the exit code for main.
int write(int count, const char *file)
{
    Itdb_iTunesDB *db = itdb_new();
    Itdb_Playlist *master = itdb_playlist_new("iPod", FALSE);
    // Marked as the master before it is added to the database; the flag, not the name, is what
    // dump prints for it.
    itdb_playlist_set_mpl(master);
    itdb_playlist_add(db, master, -1);
    Itdb_Playlist *mix = itdb_playlist_new("Every third", FALSE);
    itdb_playlist_add(db, mix, -1);
    for (int i = 1; i <= count; ++i) {
        Itdb_Track *t = itdb_track_new();
        // The texts are allocated with GLib because libgpod frees them together with the track; a
        // literal or a std::string buffer here would break that.
        t->title = g_strdup_printf("Track title number %d", i);
        t->artist = g_strdup_printf("Artist %d", i / 120);
        t->album = g_strdup_printf("Album %d", i / 12);
        t->genre = g_strdup_printf("Genre %d", i % 15);
        t->composer = g_strdup_printf("Composer %d", i % 300);
        // Only the path is recorded. No audio file is made, as the benchmark reads nothing but the
        // database.
        t->ipod_path = g_strdup_printf(":iPod_Control:Music:F%02d:TRK%d.mp3", i % 50, i);
        t->size = 4000000u + static_cast<guint32>(i);
        t->tracklen = 200000 + i;
        // Steps through 0, 20, 40, 60, 80 and 100.
        t->rating = static_cast<guint32>(i % 6 * 20);
        t->playcount = static_cast<guint32>(i % 9);
        t->track_nr = i % 20;
        t->year = 2000 + i % 20;
        t->mediatype = i % 10 == 0 ? ITDB_MEDIATYPE_MOVIE : ITDB_MEDIATYPE_AUDIO;
        // From here the database owns the track, and the playlists only refer to it. The -1
        // appends, which keeps the tracks in number order.
        itdb_track_add(db, t, -1);
        itdb_playlist_add_track(master, t, -1);
        if (i % 3 == 0)
            itdb_playlist_add_track(mix, t, -1);
    }
    GError *error = nullptr;
    if (!itdb_write_file(db, file, &error)) {
        std::fprintf(stderr, "gpod_bench_peer: %s\n", error ? error->message : "write failed");
        return 1;
    }
    // Frees the tracks and playlists too, so they must not be freed one by one.
    itdb_free(db);
    return 0;
}

// The same records as itdbdump prints, so both sides do the same work.
int dump(const char *file)
{
    GError *error = nullptr;
    Itdb_iTunesDB *db = itdb_parse_file(file, &error);
    if (!db) {
        std::fprintf(stderr, "gpod_bench_peer: %s\n", error ? error->message : "parse failed");
        return 1;
    }
    // All lines are gathered here and written with one call at the end, so the output costs little
    // beside the parsing.
    std::string out;
    for (GList *l = db->tracks; l; l = l->next) {
        const auto *t = static_cast<Itdb_Track *>(l->data);
        // Drops one leading colon, so :iPod_Control:Music becomes iPod_Control:Music. A null path
        // passes through and is printed as an empty field.
        const char *path = t->ipod_path && t->ipod_path[0] == ':' ? t->ipod_path + 1 : t->ipod_path;
        out += "track\t" + std::to_string(t->id) + '\t' + std::to_string(t->mediatype) + '\t' +
               std::to_string(t->size) + '\t' + std::to_string(t->tracklen) + '\t' + std::to_string(t->rating) + '\t' +
               std::to_string(t->playcount) + '\t' + field(t->title) + '\t' + field(t->artist, "Unknown Artist") +
               '\t' + field(t->album, "Unknown Album") + '\t' + field(t->genre, "Unknown Genre") + '\t' +
               field(t->composer) + '\t' + field(t->albumartist) + '\t' + std::to_string(t->track_nr) + '\t' +
               std::to_string(t->cd_nr) + '\t' + std::to_string(t->year) + '\t' + field(path) + '\n';
    }
    for (GList *l = db->playlists; l; l = l->next) {
        auto *p = static_cast<Itdb_Playlist *>(l->data);
        out += "playlist\t" + field(p->name) + '\t' + (itdb_playlist_is_mpl(p) ? "1" : "0") + '\t' +
               (itdb_playlist_is_podcasts(p) ? "1" : "0") + '\t';
        // Puts commas between the ids only, as in 3,6,9. A playlist without members gets an empty
        // last field.
        bool first = true;
        for (GList *m = p->members; m; m = m->next) {
            if (!first)
                out += ',';
            out += std::to_string(static_cast<Itdb_Track *>(m->data)->id);
            first = false;
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    itdb_free(db);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The mode and the exact argument count must both match; anything else prints the usage and
    // returns a failure code.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4)
        return write(std::atoi(argv[2]), argv[3]);
    if (mode == "dump" && argc == 3)
        return dump(argv[2]);
    std::fprintf(stderr, "usage: gpod_bench_peer write TRACKS FILE | dump FILE\n");
    return 64;
}
