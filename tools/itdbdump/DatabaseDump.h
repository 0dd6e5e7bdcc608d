#pragma once
// A database's tracks and playlists as text, one record per line, tab-separated, for developers,
// tests and benchmarks (not a feature of the program):
//   track  id media-type size length-ms rating play-count title artist album genre composer
//          album-artist track disc year device-path
//   playlist  name master podcast track-ids (comma-separated, in order)
// Tabs, line feeds and backslashes inside texts are written as \t, \n and \\.

#include <functional>
#include <string>
#include <string_view>

class MusicDatabase;
class PlaylistList;
class TrackList;

namespace itdbdump {

std::string escape(const std::string &text);
std::string dump(const TrackList &tracks, const PlaylistList &playlists);
// The same, handed to write a part at a time.
void dump(const TrackList &tracks, const PlaylistList &playlists, const std::function<void(std::string_view)> &write);

} // namespace itdbdump
