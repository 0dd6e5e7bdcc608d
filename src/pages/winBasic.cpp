/*
 * Counts what the device holds and starts a copy of everything on it. The constructor makes the
 * labels with placeholder text, and Show replaces it with counts taken from the device's track and
 * playlist lists. The two copy commands each log their own event and then call Copy, which gathers
 * the tracks and playlists anew from the same device. Show must run first, since the counts and
 * the copy read the device without a null test.
 */
#include "pages/winBasic.h"

#include "controls/AnchorLayout.h"
#include "controls/PageToolbar.h"
#include "device/iPod.h"
#include "devicedb/Playlist.h"
#include "pages/CopyStart.h"
#include "platform/UsageLog.h"
#include "trackselection/MediaKind.h"

#include <QLabel>

winBasic::winBasic(pages::PageSettings settings) : m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("winBasic"));
    auto *layout = new controls::AnchorLayout(this, QSize(kWidth, kHeight));
    // Row i stands at 14 + 30 * i: row 1 at 44 and, with seven labels, the last at 194, ending at
    // 216 within the page's height of 241.
    for (std::size_t i = 0; i < StaticText.size(); ++i) {
        auto *label = new QLabel(i == 0 ? QStringLiteral("Found:") : QStringLiteral("Untitled"), this);
        label->setObjectName(QStringLiteral("StaticText%1").arg(i + 1));
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
        // "Found:" at the top, the counts indented one under the other.
        const QRect place = i == 0 ? QRect(20, 14, 445, 22) : QRect(40, 14 + 30 * int(i), 425, 22);
        layout->add(label, place, controls::kLockTopLeft);
        StaticText[i] = label;
    }
    resize(kWidth, kHeight);
}

void winBasic::Show(std::shared_ptr<iPod> device)
{
    miPod = std::move(device);
    HelperWindowHVX::Show(true);
    const std::shared_ptr<TrackList> tracks = miPod->Tracks();
    std::size_t playlists = 0;
    // Each test adds 1 or 0. The master is left out here though ReturnPlaylistsToCopy takes it:
    // one master, one podcast and three other playlists show as "3 Playlists", while four go to
    // the copy.
    for (const auto &playlist : miPod->Playlists()->Playlists())
        playlists += !playlist->IsMaster() && !playlist->IsPodcastPlaylist();
    const auto count = [](std::size_t n) { return QString::number(qulonglong(n)); };
    // Label 0 stays "Found:". After the loop, line is one past the last kind, which is the
    // playlists' label because the array has two more places than there are kinds.
    std::size_t line = 1;
    for (const trackselection::MediaKind &kind : trackselection::kMediaKinds) {
        StaticText[line++]->setText(count(trackselection::TracksOfKind(*tracks, kind.tag).size()) + QLatin1Char(' ') +
                                    QLatin1String(kind.countName));
    }
    StaticText[line]->setText(count(playlists) + QStringLiteral(" Playlists"));
}

std::unique_ptr<QToolBar> winBasic::Toolbar()
{
    controls::PageToolbar toolbar;
    toolbar.AddButton(QStringLiteral("tbrBack"), QStringLiteral("Back"), QStringLiteral("leftarrow"));
    toolbar.AddFlexibleSpace(QStringLiteral("ToolItem2"));
    toolbar.AddButton(QStringLiteral("tbrHardDrive"), QStringLiteral("Copy To Hard Drive"),
                      QStringLiteral("harddrive"));
    toolbar.AddButton(QStringLiteral("tbriTunes"), QStringLiteral("Import To iTunes"), QStringLiteral("itunes"));
    return toolbar.Take();
}

void winBasic::ToolbarAction(QToolBar *, QAction *item)
{
    if (controls::IsItem(item, "tbrBack")) {
        Close();
    } else if (controls::IsItem(item, "tbrHardDrive")) {
        platform::usageLog().LogMessage("StartBasicCopyToHardDrive", "");
        Copy(false);
    } else if (controls::IsItem(item, "tbriTunes")) {
        platform::usageLog().LogMessage("StartBasicCopyToiTunes", "");
        Copy(true);
    }
}

void winBasic::Copy(bool toiTunes)
{
    pages::CopyStartRequest request;
    request.device = miPod;
    request.toiTunes = toiTunes;
    request.masterPlaylistLabel = m_settings.MasterPlaylistLabel;
    request.chooseFolder = false;
    request.tracks = ReturnTracksToCopy();
    request.playlists = ReturnPlaylistsToCopy();
    // The host lives on the stack, so it is good only until StartCopy returns.
    pages::DesktopCopyStartHost host(this, m_settings.Devices);
    pages::StartCopy(request, host);
}

TrackArray winBasic::ReturnTracksToCopy() const
{
    return miPod->Tracks()->ReturnAllTracks();
}

PlaylistArray winBasic::ReturnPlaylistsToCopy() const
{
    PlaylistArray chosen;
    for (const auto &playlist : miPod->Playlists()->Playlists()) {
        if (!playlist->IsPodcastPlaylist())
            chosen.push_back(playlist);
    }
    return chosen;
}
