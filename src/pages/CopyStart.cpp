/*
 * Takes a copy request through the checks that must pass before copying starts, then hands the run
 * to a progress form. StartCopy makes the decisions and reaches dialogs, iTunes and free-space
 * figures through a host, which DesktopCopyStartHost implements with Qt and system calls. The
 * order matters: the destination must exist before its free space is read, and iTunes is opened
 * only once the copy is known to fit. A folder made along the way belongs to a guard until the
 * form takes over.
 */
#include "pages/CopyStart.h"

#include "copy/Path.h"
#include "copy/gui/ExporterForm.h"
#include "copy/iPodFileExporter.h"
#include "copy/iTunesSDKImporter.h"
#include "core/FileSize.h"
#include "device/iPod.h"
#include "itunes/gui/iTunesProcessController.h"
#include "pages/PageMessage.h"
#include "pages/winSelectIDevice.h"
#include "platform/SpecialFolders.h"
#include "window/MainWindowHVX.h"

#include <sys/statvfs.h>

#include <QFileDialog>
#include <QMessageBox>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pages {
namespace {

namespace fs = std::filesystem;

// Compares the folders themselves and not their spelling, so a link to Music or a path with extra
// parts still counts as Music. If they cannot be compared the answer is false, and the picked
// folder is used as it is.
bool sameFolder(const platform::FolderItem &a, const platform::FolderItem &b)
{
    std::error_code error;
    return fs::equivalent(fs::path(a.absolutePath()), fs::path(b.absolutePath()), error);
}

// Removes the destination again when this start made it and nothing has been put in it, so
// starts that end before copying leave no empty "Velistra N" folders behind.
class MadeFolder {
public:
    void made(const platform::FolderItem &folder) { m_folder = folder; }
    void keep() { m_folder.reset(); }
    ~MadeFolder()
    {
        if (m_folder) {
            std::error_code error;
            // The status is taken without following links, so a link put in the folder's place is
            // left alone. Failures are ignored, because a leftover empty folder does no harm to
            // the caller. fs::remove refuses a folder that is not empty, so a file that arrives
            // after the test is kept.
            if (fs::is_directory(fs::symlink_status(m_folder->absolutePath(), error)) &&
                fs::is_empty(m_folder->absolutePath(), error))
                fs::remove(m_folder->absolutePath(), error);
        }
    }

private:
    // Empty when there is nothing to remove: the folder was there before, or the run has taken it
    // over.
    std::optional<platform::FolderItem> m_folder;
};

} // namespace

std::string NotEnoughSpaceMessage(std::uint64_t needed, std::uint64_t available)
{
    return "Cannot copy, " + core::FileSize::DisplayFileSize(needed) + " of space needed but only " +
           core::FileSize::DisplayFileSize(available) + " available. Please make more space available and try again.";
}

// Each early return has its own outcome, and those caused by a failure tell the user first.
// Cancelling the folder dialog returns without a message.
CopyStartOutcome StartCopy(const CopyStartRequest &request, CopyStartHost &host)
{
    // A device pulled out since it was opened would fail every track of the run.
    if (request.device && !request.device->FileSystem().IsConnected()) {
        // The request may carry no device, in which case this test is skipped. The last known name
        // is used because the device can no longer be asked.
        host.DeviceGone(request.device->LastKnownName());
        return CopyStartOutcome::DeviceGone;
    }
    platform::Result<platform::FolderItem> music = host.MusicFolder();
    if (!music) {
        host.Message("The Music folder could not be made: " + music.error().message);
        return CopyStartOutcome::FolderNotMade;
    }

    // The destination: a new unique folder in Music, or the folder the user picks (Music itself
    // standing for a new unique folder in it).
    std::optional<platform::FolderItem> destination;
    // A copy to iTunes does not ask for a folder, even when chooseFolder is set; it gets a new
    // unique one.
    if (request.chooseFolder && !request.toiTunes) {
        destination = host.ChooseFolder(music.value());
        if (!destination)
            return CopyStartOutcome::FolderNotChosen;
        // Clearing the choice sends it into the block below, so tracks are not put straight into
        // Music.
        if (sameFolder(*destination, music.value()))
            destination.reset();
    }
    if (!destination) {
        platform::Result<platform::FolderItem> unique = Path::ReturnUniqueVelistraFolder(music.value());
        if (!unique) {
            host.Message("No folder for the copy could be made in the Music folder: " + unique.error().message);
            return CopyStartOutcome::FolderNotMade;
        }
        destination = unique.value();
    }

    // Declared before the folder is made, so every return from here on runs its destructor.
    MadeFolder cleanup;
    const fs::path destinationPath(destination->absolutePath());
    std::error_code error;
    // The link itself is looked at, so a link with no target counts as existing and no folder is
    // made over it. The directory test below then refuses it, as it does any link or plain file.
    const bool existed = fs::exists(fs::symlink_status(destinationPath, error));
    // Only a folder that this call really created is registered, so a folder the user already had
    // is not removed, even when it is empty.
    if (!existed && fs::create_directory(destinationPath, error))
        cleanup.made(*destination);
    if (!fs::is_directory(fs::symlink_status(destinationPath, error))) {
        host.Message("The folder \u201C" + destination->absolutePath() + "\u201D could not be made.");
        return CopyStartOutcome::FolderNotMade;
    }

    auto exporter = std::make_shared<iPodFileExporter>(request.device, request.masterPlaylistLabel);
    exporter->SetTracksToCopy(request.tracks);
    exporter->SetPlaylistsToCopy(request.playlists);
    exporter->DestinationCreatedForRun = !existed;

    // Asked for only after the tracks and playlists are set, so the figure covers what this run
    // will copy.
    const std::uint64_t needed = exporter->BytesToCopy();
    // Three answers are possible: an error ends the start, an empty value means the size is
    // unknown, and a number is compared with the need.
    const platform::Result<std::optional<std::uint64_t>> available = host.FreeBytes(*destination);
    if (!available) {
        host.Message("The free space of \u201C" + destination->absolutePath() +
                     "\u201D could not be read: " + available.error().message);
        return CopyStartOutcome::FreeSpaceUnknown;
    }
    // A volume that tells no size is not too small: the copy goes on, and a full disk ends it
    // at its first refused write.
    if (available.value() && *available.value() < needed) {
        // An exact fit passes: with 500 bytes needed, 500 available goes on and 499 stops here.
        host.Message(NotEnoughSpaceMessage(needed, *available.value()));
        return CopyStartOutcome::NotEnoughSpace;
    }

    // Stays null for a copy into a folder; the progress form receives it either way.
    std::shared_ptr<IITunesImporter> importer;
    if (request.toiTunes) {
        const platform::Result<bool> opened = host.OpenITunes();
        if (!opened) {
            host.Message(opened.error().message);
            return CopyStartOutcome::iTunesNotOpened;
        }
        // False without an error ends the start with no message from here, unlike the failure
        // above.
        if (!opened.value())
            return CopyStartOutcome::iTunesNotOpened;
        importer = host.MakeImporter();
    }

    // Has to come after the last early return, or a start that ended there would leave its empty
    // folder behind.
    cleanup.keep(); // the run owns the folder now
    host.ShowProgress(std::move(exporter), std::move(importer), *destination);
    return CopyStartOutcome::Started;
}

platform::Result<platform::FolderItem> DesktopCopyStartHost::MusicFolder()
{
    platform::FolderItem music = platform::musicFolder(); // made when missing
    std::error_code error;
    // Checks the result on disk, because musicFolder returns a path even when the folder could not
    // be made.
    if (!fs::is_directory(music.path(), error))
        return platform::Error{platform::Error::Code::Io, "the Music folder is missing and could not be made",
                               music.absolutePath()};
    return music;
}

std::optional<platform::FolderItem> DesktopCopyStartHost::ChooseFolder(const platform::FolderItem &initial)
{
    const QString chosen =
        QFileDialog::getExistingDirectory(m_page, QString(), QString::fromStdString(initial.absolutePath()));
    // The dialog returns an empty string when the user cancels, which must not become a folder
    // with an empty path.
    if (chosen.isEmpty())
        return std::nullopt;
    return platform::FolderItem(chosen.toStdString());
}

platform::Result<std::optional<std::uint64_t>> DesktopCopyStartHost::FreeBytes(const platform::FolderItem &folder)
{
    struct statvfs info {};
    if (::statvfs(folder.absolutePath().c_str(), &info) != 0)
        return platform::Error{platform::Error::Code::Io, std::strerror(errno), folder.absolutePath()};
    // Some file systems report no blocks at all. Returning 0 free bytes would refuse the copy, so
    // the size is given as unknown.
    if (info.f_blocks == 0)
        return std::optional<std::uint64_t>();
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before multiplying: 2,000,000 blocks of 4096 bytes make 8,192,000,000, more than 32 bits can
    // hold.
    return std::optional<std::uint64_t>(std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize));
}

void DesktopCopyStartHost::Message(const std::string &message)
{
    QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromStdString(message), QMessageBox::Ok, m_page->window());
    // Messages contain folder names and error texts, and plain text keeps a name such as "<b>"
    // from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

platform::Result<bool> DesktopCopyStartHost::OpenITunes()
{
    return itunes::iTunesProcessController::TryToOpen({}, m_page->window());
}

std::shared_ptr<IITunesImporter> DesktopCopyStartHost::MakeImporter()
{
    return std::make_shared<iTunesSDKImporter>();
}

void DesktopCopyStartHost::DeviceGone(const std::string &deviceName)
{
    // The device page is the bottom page of the main road; the pages above it showed the gone
    // device.
    MainWindowHVX &window = MainWindowHVX::instance();
    // Stops at the device page, or at the last page left if there is none, so the window always
    // keeps a page to show the message on.
    while (window.pageCount() > 1 && !qobject_cast<winSelectIDevice *>(window.topPage()))
        window.Pop();
    // Shown on the page now on top and not on m_page, which the loop may have popped.
    ShowMessage(window.topPage(), QStringLiteral("\u201C%1\u201D was disconnected, so nothing can be copied from it. "
                                                 "Connect it again and choose it here.")
                                      .arg(QString::fromStdString(deviceName)));
}

void DesktopCopyStartHost::ShowProgress(std::shared_ptr<iPodFileExporter> exporter,
                                        std::shared_ptr<IITunesImporter> importer,
                                        const platform::FolderItem &destination)
{
    auto *progress = new ExporterForm(std::move(exporter), std::move(importer), destination);
    // The form is given the devices to watch before it is shown, so it is already following them
    // when the user first sees it.
    progress->WatchDevices(m_devices);
    progress->Show(false);
}

} // namespace pages
