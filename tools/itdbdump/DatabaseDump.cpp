#include "itdbdump/DatabaseDump.h"

#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"

namespace itdbdump {

std::string escape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::string dump(const TrackList &tracks, const PlaylistList &playlists)
{
    std::string out;
    for (const auto &t : tracks.ReturnAllTracks()) {
        out += "track\t" + std::to_string(t->Id()) + '\t' + std::to_string(t->MediaType()) + '\t' +
               std::to_string(t->FileSize().ByteCount()) + '\t' + std::to_string(t->Length().Milliseconds()) + '\t' +
               std::to_string(t->Rating().iTunesRating()) + '\t' + std::to_string(t->PlayCount()) + '\t' +
               escape(t->Title()) + '\t' + escape(t->Artist()) + '\t' + escape(t->Album()) + '\t' +
               escape(t->Genre()) + '\t' + escape(t->Composer()) + '\t' + escape(t->AlbumArtist()) + '\t' +
               std::to_string(t->TrackNumber()) + '\t' + std::to_string(t->DiscNumber()) + '\t' +
               std::to_string(t->Year()) + '\t' + escape(t->FilePath()) + '\n';
    }
    for (const auto &p : playlists.Playlists()) {
        out += "playlist\t" + escape(p->Name()) + '\t' + (p->IsMaster() ? "1" : "0") + '\t' +
               (p->IsPodcastPlaylist() ? "1" : "0") + '\t';
        bool first = true;
        for (const auto &t : p->Tracks()) {
            out += (first ? "" : ",") + std::to_string(t->Id());
            first = false;
        }
        out += '\n';
    }
    return out;
}

} // namespace itdbdump
