#pragma once
// A library as iTunes 10 writes it, for the library benchmarks: the usual header, trackCount
// tracks with the keys a ripped album track carries (about 1.2 KB each: 50 000 take some 60 MB),
// the master playlist with every track and four playlists with some of them. Numbered from
// Track ID 100; playlists from Playlist ID 200000.

#include <string>

namespace benchlib {

std::string generateLibrary(int trackCount);

} // namespace benchlib
