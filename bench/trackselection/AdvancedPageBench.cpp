// Times the advanced page itself, in the real main window, with a 100 000-track device written
// by the project's own database writer: opening the page, sorting by every sortable column,
// switching between Music and a 20 000-track playlist, Unselect All / Select All and the check
// column's header, and handing the checked tracks to a copy. The peer, in the same run, puts the
// same music rows into a QStandardItemModel, one item per cell; the ratio is printed. Prints
// milliseconds and the process's peak memory after each step.
// Run: QT_QPA_PLATFORM=offscreen build/rel/benchmarks/advancedpage_bench

#include "BenchDevice.h"

#include "controls/TavoSourceList.h"
#include "device/iPod.h"
#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "devicedb/TrackList.h"
#include "pages/winAdvanced.h"
#include "platform/FolderItem.h"
#include "trackselection/TrackTableModel.h"
#include "window/MainWindowHVX.h"
#include "window/MainWindowHVXToolbar.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace benchdevice;
namespace fs = std::filesystem;

namespace {

QAction *toolbarItem(const char *name)
{
    for (QAction *action : MainWindowHVX::instance().MainToolbar()->actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    std::fprintf(stderr, "no toolbar item %s\n", name);
    std::exit(1);
}

// A click on the named source-list entry, as the list reports it.
void clickEntry(winAdvanced &page, const QString &name)
{
    for (int row = 0; row < page.sourceList->ListCount(); ++row) {
        if (page.sourceList->RowNode(row)->Name == name) {
            page.sourceList->SetListIndex(row);
            emit page.sourceList->SelectedItem(page.sourceList->ItemAtRowNumber(row));
            return;
        }
    }
    std::fprintf(stderr, "no entry %s\n", qPrintable(name));
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const fs::path volume = fs::path(dir.path().toStdString()) / "BENCH-IPOD";
    fs::create_directories(volume / "iPod_Control" / "iTunes");
    fs::create_directories(volume.parent_path() / "data");
    // The writer runs in a child process, so its own peak stays out of the figures below.
    const pid_t writer = fork();
    if (writer == 0) {
        const itdbwriter::Bytes bytes = hundredThousandTracks();
        std::ofstream(volume / "iPod_Control" / "iTunes" / "iTunesDB", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        std::printf("database file: %zu bytes\n", bytes.size());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the database was not written\n");
        return 1;
    }
    QApplication app(argc, argv);
    report("before the device is opened", 0);
    std::shared_ptr<iPod> device;
    report("device opened (database copied and read)", timeMs([&] {
               auto opened =
                   iPod::CreateiPod(platform::FolderItem(volume), platform::FolderItem(volume.parent_path() / "data"));
               if (!opened.ok()) {
                   std::fprintf(stderr, "the device did not open: %s\n", opened.error().message.c_str());
                   std::exit(1);
               }
               device = opened.value();
           }));
    MainWindowHVX::instance();
    QApplication::processEvents();

    winAdvanced *page = nullptr;
    const double open = timeMs([&] {
        page = new winAdvanced(pages::PageSettings{});
        page->Show(device);
    });
    report("open the page (every track checked, music shown)", open);
    std::printf("  rows shown: %d, source list rows: %d\n  %s\n  %s\n", page->Listbox1->model()->rowCount(),
                page->sourceList->ListCount(), qPrintable(page->StaticText2->text()),
                qPrintable(page->StaticText1->text()));

    QHeaderView *header = page->Listbox1->horizontalHeader();
    for (int column = TrackTableModel::NameColumn; column < TrackTableModel::ColumnCount; ++column) {
        const std::string what =
            "sort Music by " + page->Listbox1->model()->headerData(column, Qt::Horizontal).toString().toStdString();
        report(what.c_str(), timeMs([&] { emit header->sectionClicked(column); }));
        report((what + ", reversed").c_str(), timeMs([&] { emit header->sectionClicked(column); }));
    }
    double toPlaylist = 0;
    for (int round = 0; round < 2; ++round) {
        toPlaylist = timeMs([&] { clickEntry(*page, QString::fromLatin1(kPlaylistName)); });
        report("switch to the 20 000-track playlist", toPlaylist);
        report("switch back to Music", timeMs([&] { clickEntry(*page, QStringLiteral("Music")); }));
    }
    report("Unselect All (every track)", timeMs([&] { toolbarItem("tbrUnselect")->trigger(); }));
    report("Select All (every track)", timeMs([&] { toolbarItem("tbrSelect")->trigger(); }));
    report("check header: flip the shown music rows", timeMs([&] { emit header->sectionClicked(1); }));
    report("check header: flip them back", timeMs([&] { emit header->sectionClicked(1); }));
    report("tracks and playlists handed to a copy", timeMs([&] {
               const TrackArray chosen = page->ReturnTracksToCopy();
               (void)page->ReturnPlaylistsToCopy(chosen);
           }));
    report("Back (the page leaves the stack)", timeMs([&] { toolbarItem("tbrBack")->trigger(); }));

    // The peer: the music rows as one item per cell, and the playlist after them.
    QStandardItemModel peer;
    QTableView peerView;
    peerView.resize(700, 402);
    peerView.show();
    // Filled while no view watches, as a careful one-item-per-cell list would be.
    const auto rowsOf = [&peerView](QStandardItemModel &model, const TrackArray &tracks) {
        peerView.setModel(nullptr);
        model.clear();
        model.setColumnCount(TrackTableModel::ColumnCount);
        model.setRowCount(int(tracks.size()));
        for (int row = 0; row < int(tracks.size()); ++row) {
            const Track &track = *tracks[std::size_t(row)];
            auto *check = new QStandardItem;
            check->setCheckable(true);
            check->setCheckState(Qt::Checked);
            model.setItem(row, TrackTableModel::CheckColumn, check);
            model.setItem(row, TrackTableModel::NameColumn,
                          new QStandardItem(QStringLiteral("  ") + QString::fromStdString(track.Title())));
            model.setItem(row, TrackTableModel::ArtistColumn,
                          new QStandardItem(QString::fromStdString(track.Artist())));
            model.setItem(row, TrackTableModel::AlbumColumn, new QStandardItem(QString::fromStdString(track.Album())));
            model.setItem(row, TrackTableModel::GenreColumn, new QStandardItem(QString::fromStdString(track.Genre())));
            model.setItem(row, TrackTableModel::PlaysColumn, new QStandardItem(QString::number(track.PlayCount())));
        }
        peerView.setModel(&model);
    };
    const double peerOpen = timeMs([&] { rowsOf(peer, device->Tracks()->ReturnAllTracksForMusic()); });
    report("peer: music rows, one item per cell", peerOpen);
    const double peerSwitch = timeMs([&] {
        for (const auto &playlist : device->Playlists()->Playlists()) {
            if (playlist->Name() == kPlaylistName)
                rowsOf(peer, playlist->Tracks());
        }
    });
    report("peer: switch to the playlist", peerSwitch);
    std::printf("ratio page/peer: open %.3f, switch to the playlist %.3f\n", open / peerOpen, toPlaylist / peerSwitch);
    return 0;
}
