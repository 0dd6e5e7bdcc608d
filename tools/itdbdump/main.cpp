// itdbdump FILE: prints the tracks and playlists of a database file one record per line (see
// DatabaseDump.h). A file whose name ends in "iTunesCDB" (any letter case) is read as the
// compressed form. Exit status 1 when the file cannot be read, 2 when it was read only in part.

#include "devicedb/MusicDatabase.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "itdbdump/DatabaseDump.h"

#include <cstdio>
#include <iostream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: itdbdump iTunesDB|iTunesCDB\n";
        return 64;
    }
    // The program's own loader: the file mapped, its pages handed back as the reader passes them.
    auto database = MusicDatabase::FromFile(platform::FolderItem(argv[1]));
    if (!database) {
        std::cerr << "itdbdump: " << database.error().describe() << '\n';
        return 1;
    }
    itdbdump::dump(*database.value()->TracksList, *database.value()->PlaylistsList,
                   [](std::string_view part) { std::fwrite(part.data(), 1, part.size(), stdout); });
    if (database.value()->Damage()) {
        std::cerr << "itdbdump: read in part: " << database.value()->Damage()->reason << '\n';
        return 2;
    }
    return 0;
}
