#pragma once
// The easy road: shows what the device holds, counted by kind, and copies everything into a new
// folder in the Music folder or imports it into iTunes with one click. GUI thread only.

#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "pages/PageSettings.h"
#include "trackselection/MediaKind.h"
#include "window/HelperWindowHVX.h"

#include <array>
#include <memory>

class QLabel;
class iPod;

class winBasic : public HelperWindowHVX {
    Q_OBJECT
public:
    static constexpr int kWidth = 485, kHeight = 241;

    explicit winBasic(pages::PageSettings settings);

    // Keeps the device, pushes the page (kept below the copy pages) and fills the counts.
    void Show(std::shared_ptr<iPod> device);

    std::unique_ptr<QToolBar> Toolbar() override;
    void ToolbarAction(QToolBar *toolbar, QAction *item) override;
    // Return starts the first copy command, "Copy To Hard Drive".
    QString ForwardItem() const override { return QStringLiteral("tbrHardDrive"); }

    void Copy(bool toiTunes);

    // "Found:", a count line for each kind of media, and the playlists: StaticText1 … StaticText7.
    std::array<QLabel *, 2 + trackselection::kMediaKinds.size()> StaticText{};

    // Every track in database order; every playlist but the podcast playlists, master included.
    TrackArray ReturnTracksToCopy() const;
    PlaylistArray ReturnPlaylistsToCopy() const;

private:
    std::shared_ptr<iPod> miPod;
    pages::PageSettings m_settings;
};
