// "Import To iTunes" into a large library: 2 000 tracks imported through the program's importer
// (each file added to the library and to a playlist, given its rating and play count, its
// location asked back) into the stand-in's library of 100 000 tracks, against Python's plistlib
// reading and writing that library once, in the same run. Prints both best times and the ratio
// ours / plistlib (goal: at most 2), then checks with plistlib that the library holds every
// track once.
//
// usage: itunes_import_bench [FOLDER]   (FOLDER on the file system to measure; default: the
// temporary folder)

#include "GeneratedLibrary.h"

#include "copy/iTunesSDKImporter.h"
#include "devicedb/Track.h"
#include "itunes/ScriptHost.h"
#include "itunes/iTunesAppScripts.h"
#include "itunes/iTunesSpecialFolder.h"
#include "itunes_host/StandInHost.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kLibraryTracks = 100000;
constexpr int kImports = 2000;
constexpr int kRuns = 3;
const char *const kPlaylist = "From iPod";

QByteArray peer(const QStringList &arguments)
{
    QProcess python;
    python.start(VELISTRA_PYTHON, QStringList{VELISTRA_BENCH_DIR "/plistlib_roundtrip.py"} + arguments);
    if (!python.waitForFinished(1800000) || python.exitCode() != 0) {
        std::fprintf(stderr, "plistlib failed: %s\n", python.readAllStandardError().constData());
        std::exit(1);
    }
    return python.readAllStandardOutput();
}

// This process's peak resident size so far, as the kernel counts it.
double peakResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

// One import run into a fresh copy of the library, timed from the first handler to the library
// written.
double importOnce(const fs::path &home, const fs::path &pristine, const std::vector<fs::path> &songs)
{
    const auto folders = itunes::iTunesFolders::underHome(platform::FolderItem(home));
    const fs::path library = itunes::iTunesSpecialFolder::DefaultLibrary(folders).path();
    fs::copy_file(pristine, library, fs::copy_options::overwrite_existing);

    const Track track; // no rating, no play count: the handlers run all the same
    const auto start = std::chrono::steady_clock::now();
    auto host = std::make_shared<itunes_host::StandInHost>(folders);
    itunes::installScriptHost(host);
    itunes::iTunesAppScripts::Close();
    {
        iTunesSDKImporter importer;
        importer.SetActivePlaylist(kPlaylist);
        for (const fs::path &song : songs)
            if (!importer.ImportFile(platform::FolderItem(song), track, IITunesImporter::LocalCopy::WrittenByThisRun)) {
                std::fprintf(stderr, "import failed: %s\n", song.c_str());
                std::exit(1);
            }
        if (importer.FinishImport() != 0) {
            std::fprintf(stderr, "the library was not written\n");
            std::exit(1);
        }
    }
    itunes::installScriptHost(nullptr);
    host.reset();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/import-bench-XXXXXX" : QString());
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const fs::path root = dir.path().toStdString();
    const fs::path home = root / "home";
    const fs::path library = home / "Music" / "iTunes" / "iTunes Library.xml";
    const fs::path pristine = root / "pristine.xml";
    fs::create_directories(library.parent_path());
    {
        const std::string text = benchlib::generateLibrary(kLibraryTracks);
        std::ofstream(pristine, std::ios::binary) << text;
        std::printf("library: %d tracks, %.1f MB; importing %d tracks\n", kLibraryTracks, text.size() / 1e6, kImports);
    }
    std::vector<fs::path> songs;
    fs::create_directories(root / "Velistra 1");
    for (int i = 0; i < kImports; ++i) {
        songs.push_back(root / "Velistra 1" / ("Song " + std::to_string(i) + ".mp3"));
        std::ofstream(songs.back(), std::ios::binary) << "ID3 " << i;
    }

    std::ofstream("/proc/self/clear_refs") << "5"; // the peak so far was the generator's
    double ours = 1e100;
    for (int run = 0; run < kRuns; ++run)
        ours = std::min(ours, importOnce(home, pristine, songs));
    const double peakMb = peakResidentMb(); // before the peer runs: the import's own
    fs::copy_file(pristine, library, fs::copy_options::overwrite_existing);
    const double plistlib =
        peer({"time", QString::fromStdString(library.string()), QString::number(kRuns)}).trimmed().toDouble();

    std::printf("best of %d runs                              seconds\n", kRuns);
    std::printf("plistlib read + write of the library (peer) %8.3f\n", plistlib);
    std::printf("import of %d tracks, library written        %8.3f\n", kImports, ours);
    std::printf("import / plistlib = %.2f (goal at most 2)\n", ours / plistlib);
    std::printf("peak resident size of the import: %.0f MB\n", peakMb);

    // The library of the last run, read back by plistlib: every track once, the playlist whole.
    importOnce(home, pristine, songs);
    const QJsonObject check =
        QJsonDocument::fromJson(peer({"check", QString::fromStdString(library.string())})).object();
    const int expected = kLibraryTracks + kImports;
    const bool whole = check["tracks"].toInt() == expected && check["persistentIds"].toInt() == expected &&
                       check["locations"].toInt() == expected &&
                       check["playlists"].toObject()[kPlaylist].toInt() == kImports &&
                       check["playlists"].toObject()["Library"].toInt() == expected;
    std::printf("plistlib reads back %d tracks, %d persistent IDs, %d locations, \"%s\" with %d: %s\n",
                check["tracks"].toInt(), check["persistentIds"].toInt(), check["locations"].toInt(), kPlaylist,
                check["playlists"].toObject()[kPlaylist].toInt(), whole ? "every track once" : "WRONG");
    return whole ? 0 : 1;
}
