// itdbdump FILE: prints the tracks and playlists of a database file one record per line (see
// DatabaseDump.h). A file whose name ends in "iTunesCDB" (any letter case) is read as the
// compressed form. Exit status 1 when the file cannot be read, 2 when it was read only in part.

#include "devicedb/MusicDatabase.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "itdbdump/DatabaseDump.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: itdbdump iTunesDB|iTunesCDB\n";
        return 64;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "itdbdump: cannot open " << argv[1] << '\n';
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto database = MusicDatabase::FromBytes(std::as_bytes(std::span(bytes)), MusicDatabase::IsCompressedPath(argv[1]));
    if (!database) {
        std::cerr << "itdbdump: " << database.error().describe() << '\n';
        return 1;
    }
    std::fputs(itdbdump::dump(*database.value()->TracksList, *database.value()->PlaylistsList).c_str(), stdout);
    if (database.value()->Damage()) {
        std::cerr << "itdbdump: read in part: " << database.value()->Damage()->reason << '\n';
        return 2;
    }
    return 0;
}
