// make_demo_ipod FOLDER: writes the demo iPod volume into FOLDER.
// make_demo_ipod --iphone FOLDER: writes the demo iPhone into FOLDER, one device folder of the
// simulated handheld backend (see DemoIpod.h).

#include "demoipod/DemoIpod.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const bool iphone = argc == 3 && std::strcmp(argv[1], "--iphone") == 0;
    if (argc != 2 && !iphone) {
        std::fprintf(stderr, "usage: make_demo_ipod [--iphone] FOLDER\n");
        return 2;
    }
    const char *folder = argv[argc - 1];
    const auto written = iphone ? demoipod::writeDemoIphone(folder) : demoipod::writeDemoIpod(folder);
    if (!written) {
        std::fprintf(stderr, "make_demo_ipod: %s\n", written.error().describe().c_str());
        return 1;
    }
    std::printf("%s: %zu tracks, %zu playlists\n", folder, written.value().tracks.size(),
                written.value().playlists.size());
    return 0;
}
