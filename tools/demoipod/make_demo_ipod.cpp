// make_demo_ipod FOLDER: writes the demo iPod volume into FOLDER (see DemoIpod.h).

#include "demoipod/DemoIpod.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_ipod FOLDER\n");
        return 2;
    }
    const auto written = demoipod::writeDemoIpod(argv[1]);
    if (!written) {
        std::fprintf(stderr, "make_demo_ipod: %s\n", written.error().describe().c_str());
        return 1;
    }
    std::printf("%s: %zu tracks, %zu playlists\n", argv[1], written.value().tracks.size(),
                written.value().playlists.size());
    return 0;
}
