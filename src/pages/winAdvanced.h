#pragma once
// The advanced road: the device's library by kind and its playlists in a source list, the
// tracks of the chosen entry in a sortable list with a check box each, the totals of the shown
// and of the checked tracks, and a copy or import of exactly the checked tracks with the
// playlists that hold them. Every track starts checked; a track shown under two entries has one
// mark. GUI thread only.

#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "pages/PageSettings.h"
#include "sourcelist/TavoSourceListItem.h"
#include "trackselection/TrackCheckMap.h"
#include "window/HelperWindowHVX.h"

#include <memory>

class QFrame;
class QLabel;
class QTableView;
class TavoSourceList;
class TrackSortProxy;
class TrackTableModel;
class iPod;

namespace pages {
class CopyStartHost;
}

class winAdvanced : public HelperWindowHVX {
    Q_OBJECT
public:
    static constexpr int kWidth = 900, kHeight = 434;
    static constexpr int kRowHeight = 25;
    static constexpr int kSourceListWidth = 200;

    explicit winAdvanced(pages::PageSettings settings);
    ~winAdvanced() override;

    // Keeps the device, pushes the page (kept below the copy pages), lists the library and the
    // playlists, checks every track and shows the music.
    void Show(std::shared_ptr<iPod> device);

    std::unique_ptr<QToolBar> Toolbar() override;
    void ToolbarAction(QToolBar *toolbar, QAction *item) override;
    // Return starts the first copy command, "Copy To Hard Drive".
    QString ForwardItem() const override { return QStringLiteral("tbrHardDrive"); }

    // Starts a copy (or an import) of the checked tracks; a copy to the hard drive asks for the
    // destination folder.
    void Copy(bool toiTunes);

    // The checked tracks in the device's track order.
    TrackArray ReturnTracksToCopy() const;
    // Every playlist but the podcast playlists, master included, that holds one of tracks.
    PlaylistArray ReturnPlaylistsToCopy(const TrackArray &tracks) const;

    // Where Copy reaches the desktop (folder dialog, free space, messages, progress page);
    // null, the default, for the running program's own. The host must outlive its use here.
    void SetCopyStartHost(pages::CopyStartHost *host) { m_copyHost = host; }

    const std::shared_ptr<iPod> &Device() const { return miPod; }
    const TrackCheckMap &CheckMap() const { return mIsTrackChecked; }

    TavoSourceList *sourceList = nullptr;
    QTableView *Listbox1 = nullptr;
    QLabel *StaticText1 = nullptr; // totals of the checked tracks
    QLabel *StaticText2 = nullptr; // totals of the shown tracks
    QFrame *Line1 = nullptr, *Rectangle1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AddLibrarySection();
    void AddPlaylistsSection();
    void DisplayTracks(TrackArray tracks);
    void sourceList_SelectedItem(const SourceListItemPtr &item);
    bool Listbox1_HeaderPressed(int column);
    void CheckAllTracks();
    void UncheckAllTracks();
    void RefreshShowingTracks();
    void DisplaySizeOfFilesSelected();
    void FitColumns();
    void FitLeftColumn();

    std::shared_ptr<iPod> miPod;
    pages::PageSettings m_settings;
    TrackCheckMap mIsTrackChecked;
    TrackTableModel *m_model = nullptr;
    TrackSortProxy *m_proxy = nullptr;
    pages::CopyStartHost *m_copyHost = nullptr;
    // The user has dragged a column's edge: the widths are theirs from then on.
    bool m_columnsSetByUser = false;
    bool m_fittingColumns = false;
};
