// Times what a user does on the advanced page's track list with a 100 000-track device: opening
// (marks for every track, the music rows in a view), sorting by every sortable column, switching
// between Music and a 20 000-track playlist, and Select All / Unselect All / the check header.
// The peer is the same music rows put into a QStandardItemModel, one item per cell, in the same
// run. Prints milliseconds and the process's peak memory after each step.
// Run: QT_QPA_PLATFORM=offscreen build/bench/benchmarks/trackselection_bench

#include "BenchDevice.h"

#include "devicedb/MusicDatabase.h"
#include "devicedb/Playlist.h"
#include "devicedb/PlaylistList.h"
#include "devicedb/Track.h"
#include "trackselection/TrackCheckMap.h"
#include "trackselection/TrackSortProxy.h"
#include "trackselection/TrackTableModel.h"
#include "trackselection/TrackTotals.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>

using namespace benchdevice;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const itdbwriter::Bytes bytes = hundredThousandTracks();
    auto read = MusicDatabase::FromBytes(std::as_bytes(std::span(bytes)), false);
    if (!read.ok()) {
        std::fprintf(stderr, "the written database did not read back\n");
        return 1;
    }
    const auto db = std::move(read).value();
    const TrackList &tracks = *db->TracksList;
    const auto playlist = db->PlaylistsList->Playlists().at(1);
    std::printf("device: %zu tracks, playlist of %d tracks\n", tracks.Count(), playlist->TrackCount());
    report("database read", 0);

    // Our table: the page's model and proxy in a table view, as the page shows them.
    TrackCheckMap checks(tracks.ReturnAllTracks());
    TrackTableModel model(checks);
    TrackSortProxy proxy(model);
    QTableView view;
    view.resize(700, 402);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(25);
    view.setModel(&proxy);
    view.show();
    QApplication::processEvents();

    report("open: marks for every entry, music shown", timeMs([&] {
               checks.SetAsChecked(tracks.ReturnAllTracksForMusic());
               model.SetTracks(tracks.ReturnAllTracksForMusic());
               for (int mask : {2, 64, 4, 8})
                   checks.SetAsChecked(tracks.ReturnAllTracksByMediaType(mask));
               (void)trackselection::ShownTotalsText(model.ShownTotals());
               (void)trackselection::SelectedTotalsText(checks.CheckedCount(), checks.CheckedBytes());
           }));
    std::printf("  music rows: %d\n", proxy.rowCount());
    for (int column = TrackTableModel::NameColumn; column < TrackTableModel::ColumnCount; ++column) {
        const std::string what = "sort by " + model.headerData(column, Qt::Horizontal).toString().toStdString();
        report(what.c_str(), timeMs([&] { proxy.HeaderPressed(column); }));
        report((what + ", reversed").c_str(), timeMs([&] { proxy.HeaderPressed(column); }));
    }
    report("switch to the 20 000-track playlist", timeMs([&] {
               proxy.ClearSort();
               model.SetTracks(playlist->Tracks());
           }));
    report("switch back to Music", timeMs([&] {
               proxy.ClearSort();
               model.SetTracks(tracks.ReturnAllTracksForMusic());
           }));
    report("Unselect All (every track)", timeMs([&] {
               checks.SetAll(false);
               model.RefreshChecks();
           }));
    report("Select All (every track)", timeMs([&] {
               checks.SetAll(true);
               model.RefreshChecks();
           }));
    report("check header: toggle the shown music rows", timeMs([&] { proxy.HeaderPressed(1); }));
    report("tracks and playlists handed to a copy", timeMs([&] {
               const TrackArray chosen = checks.CheckedTracks();
               (void)trackselection::ReturnPlaylistsToCopy(db->PlaylistsList->Playlists(), chosen);
           }));

    // The peer: the same music rows as one item per cell.
    QStandardItemModel peer;
    QTableView peerView;
    peerView.resize(700, 402);
    peerView.setModel(&peer);
    peerView.show();
    report("peer open: one item per cell, music rows", timeMs([&] {
               const TrackArray music = tracks.ReturnAllTracksForMusic();
               peer.setColumnCount(TrackTableModel::ColumnCount);
               peer.setRowCount(int(music.size()));
               for (int row = 0; row < int(music.size()); ++row) {
                   for (int column = 0; column < TrackTableModel::ColumnCount; ++column) {
                       auto *item = new QStandardItem(model.index(row, column).data().toString());
                       if (column == TrackTableModel::CheckColumn) {
                           item->setCheckable(true);
                           item->setCheckState(Qt::Checked);
                       }
                       peer.setItem(row, column, item);
                   }
               }
           }));
    report("peer sort by Artist", timeMs([&] { peer.sort(TrackTableModel::ArtistColumn); }));
    return 0;
}
