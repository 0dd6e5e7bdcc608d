#pragma once
// The one way both copy pages start a run: refuse a device that has gone (back to the device
// page, saying so), choose and make the destination folder, prepare the
// copy engine with the page's tracks and playlists, refuse a run that does not fit on the
// destination's volume, make sure iTunes runs for an import, and push the progress page. What it
// needs of the desktop and the user comes through CopyStartHost, so the decisions are tested with
// a scripted host. GUI thread only.

#include "devicedb/PlaylistList.h"
#include "devicedb/TrackList.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"
#include "platform/Settings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DeviceDetection;
class IITunesImporter;
class QWidget;
class iPod;
class iPodFileExporter;

namespace pages {

struct CopyStartRequest {
    std::shared_ptr<iPod> device;
    bool toiTunes = false;
    bool chooseFolder = false; // the advanced page's copy to the hard drive asks for a folder
    TrackArray tracks;
    PlaylistArray playlists;
    // The iTunes playlist that receives the device's master playlist on an import.
    std::string masterPlaylistLabel = platform::Settings::defaultText("MasterPlaylistLabel");
};

enum class CopyStartOutcome {
    Started,
    DeviceGone, // the device was disconnected since it was opened
    FolderNotChosen,
    FolderNotMade,
    FreeSpaceUnknown, // the destination's free space could not be read
    NotEnoughSpace,
    iTunesNotOpened,
};

class CopyStartHost {
public:
    virtual ~CopyStartHost() = default;
    // The user's Music folder, made when missing.
    virtual platform::Result<platform::FolderItem> MusicFolder() = 0;
    // A folder the user picks, starting at initial; none when cancelled.
    virtual std::optional<platform::FolderItem> ChooseFolder(const platform::FolderItem &initial) = 0;
    // Free bytes for this user on the volume that holds folder; none when its file system tells
    // no size at all (FAT mounted through fusefat reports 0 blocks in all).
    virtual platform::Result<std::optional<std::uint64_t>> FreeBytes(const platform::FolderItem &folder) = 0;
    // A modal message with an OK button.
    virtual void Message(const std::string &message) = 0;
    // Asks leave to open iTunes and waits for it: false when the user declined, an error (with
    // words for the user) when it could not be opened.
    virtual platform::Result<bool> OpenITunes() = 0;
    virtual std::shared_ptr<IITunesImporter> MakeImporter() = 0;
    // The device is no longer there: back to the device page, saying so.
    virtual void DeviceGone(const std::string &deviceName) = 0;
    // Pushes the progress page, which performs the run.
    virtual void ShowProgress(std::shared_ptr<iPodFileExporter> exporter, std::shared_ptr<IITunesImporter> importer,
                              const platform::FolderItem &destination) = 0;
};

CopyStartOutcome StartCopy(const CopyStartRequest &request, CopyStartHost &host);

// "Cannot copy, 1.5 GB of space needed but only 3 MB available. Please make …"
std::string NotEnoughSpaceMessage(std::uint64_t needed, std::uint64_t available);

// The host of the running program: the Music folder of the desktop, the folder dialog, the
// file system's free space, message boxes over page, the "Open iTunes" question, the importer
// over the installed script host and the real progress page.
class DesktopCopyStartHost : public CopyStartHost {
public:
    // devices: the run's detection of mounted iPods, through which the progress page hears its
    // device go; may be null.
    explicit DesktopCopyStartHost(QWidget *page, std::shared_ptr<DeviceDetection> devices = {})
        : m_page(page), m_devices(std::move(devices))
    {
    }

    platform::Result<platform::FolderItem> MusicFolder() override;
    std::optional<platform::FolderItem> ChooseFolder(const platform::FolderItem &initial) override;
    platform::Result<std::optional<std::uint64_t>> FreeBytes(const platform::FolderItem &folder) override;
    void Message(const std::string &message) override;
    platform::Result<bool> OpenITunes() override;
    std::shared_ptr<IITunesImporter> MakeImporter() override;
    void DeviceGone(const std::string &deviceName) override;
    void ShowProgress(std::shared_ptr<iPodFileExporter> exporter, std::shared_ptr<IITunesImporter> importer,
                      const platform::FolderItem &destination) override;

private:
    QWidget *m_page;
    std::shared_ptr<DeviceDetection> m_devices;
};

} // namespace pages
