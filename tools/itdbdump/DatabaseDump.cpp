/*
 * Walks the tracks and then the playlists, building tab-separated lines in one buffer that is
 * passed to a callback in parts. The overload returning a string runs the same walk and joins the
 * parts. A part may end in the middle of a playlist's line, so receivers have to join parts before
 * splitting lines.
 */
#include "itdbdump/DatabaseDump.h"

#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"

#include <charconv>

namespace itdbdump {

namespace {

template <typename Number> void appendNumber(std::string &out, Number value)
{
    // A 64-bit integer needs at most 20 characters, sign included, so to_chars cannot run out of
    // room and its error code is not looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void appendEscaped(std::string &out, std::string_view text)
{
    for (char c : text) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
}

} // namespace

std::string escape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

void dump(const TrackList &tracks, const PlaylistList &playlists, const std::function<void(std::string_view)> &write)
{
    // Written a record at a time into one buffer that is flushed now and then, so a large
    // database never stands in memory twice.
    constexpr std::size_t FlushAt = 1 << 16;
    std::string out;
    out.reserve(FlushAt + 4096);
    auto text = [&out](std::string_view value) {
        out += '\t';
        appendEscaped(out, value);
    };
    auto number = [&out](auto value) {
        out += '\t';
        appendNumber(out, value);
    };
    for (const auto &t : tracks.ReturnAllTracks()) {
        out += "track";
        number(t->Id());
        number(t->MediaType());
        number(t->FileSize().ByteCount());
        number(t->Length().Milliseconds());
        number(t->Rating().iTunesRating());
        number(t->PlayCount());
        text(t->Title());
        text(t->Artist());
        text(t->Album());
        text(t->Genre());
        text(t->Composer());
        text(t->AlbumArtist());
        number(t->TrackNumber());
        number(t->DiscNumber());
        number(t->Year());
        text(t->FilePath());
        out += '\n';
        if (out.size() >= FlushAt) {
            // The view points into out, which is cleared next, so write has to use or copy the
            // text before it returns.
            write(out);
            out.clear();
        }
    }
    for (const auto &p : playlists.Playlists()) {
        out += "playlist";
        text(p->Name());
        out += p->IsMaster() ? "\t1" : "\t0";
        // The tab before the ids is written here, so an empty playlist still has its last column.
        out += p->IsPodcastPlaylist() ? "\t1\t" : "\t0\t";
        // A flag is needed because an empty buffer does not mean the first id: the flush below can
        // empty it in mid-list.
        bool first = true;
        for (const auto &t : p->Tracks()) {
            if (!first)
                out += ',';
            appendNumber(out, t->Id());
            first = false;
            if (out.size() >= FlushAt) {
                write(out);
                out.clear();
            }
        }
        out += '\n';
    }
    // Runs even when nothing is left, so write may receive an empty part; an empty database gives
    // just that one call.
    write(out);
}

std::string dump(const TrackList &tracks, const PlaylistList &playlists)
{
    std::string all;
    dump(tracks, playlists, [&all](std::string_view part) { all += part; });
    return all;
}

} // namespace itdbdump
