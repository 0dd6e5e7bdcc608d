/*
 * Runs one copy or import on a worker thread and keeps its page up to date. Opening the page first
 * registers for disconnect notices, then starts the worker, which hands its callbacks and the
 * name-clash prompt to the exporter and stays inside PerformCopy until the run ends. Progress and
 * completion come back on that worker and reach the labels as calls posted to the GUI thread, as
 * does the final switch to the result page. Stop, a lost device and program exit all work by
 * setting flags in the exporter, so the run winds down by itself and still delivers a result.
 */
#include "copy/gui/ExporterForm.h"

#include "controls/AnchorLayout.h"
#include "controls/Icons.h"
#include "controls/PageToolbar.h"
#include "controls/StaticTextFlickerFree.h"
#include "copy/IITunesImporter.h"
#include "copy/gui/ExporterFinishedForm.h"
#include "copy/iPodFileExporter.h"
#include "copy/iPodFileExporterResult.h"
#include "core/AppHelper.h"
#include "core/IObserver.h"
#include "device/DeviceDetection.h"
#include "device/StandardFileSystem.h"
#include "device/iPhoneConnectionListener.h"
#include "device/iPhoneFileSystem.h"
#include "device/iPod.h"
#include "devicedb/Track.h"
#include "platform/Text.h"
#include "platform/UsageLog.h"

#include <QAction>
#include <QLoggingCategory>
#include <QPointer>
#include <QToolBar>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcCopyPages, "velistra.copy.gui")

constexpr const char *kPattern = "[Artist]:[Album]:[Title]";

// The pages whose run has started and which still exist; GUI thread only.
std::vector<ExporterForm *> g_running;

// Passes the iPod listener's and the handheld listener's "Disconnected" to the page while it
// exists; the listeners keep their observers for the whole run of the program, a page goes after
// its copy.
class DisconnectWatch : public core::IObserver {
public:
    explicit DisconnectWatch(ExporterForm *page) : m_page(page) {}
    bool Notify(core::Subject &, const std::string &eventName, const std::any &value) override
    {
        if (m_page && text::equalsIgnoreCase(eventName, "Disconnected"))
            m_page->DeviceGone(value);
        return false;
    }

private:
    // Turns null once the page is destroyed, so a notice that arrives later is dropped.
    QPointer<ExporterForm> m_page;
};

} // namespace

ExporterForm::ExporterForm(std::shared_ptr<iPodFileExporter> exporter, std::shared_ptr<IITunesImporter> importer,
                           platform::FolderItem destination)
    : _exporter(std::move(exporter)), _importer(std::move(importer)), _destination(std::move(destination)),
      m_prompt(this)
{
    setObjectName(QStringLiteral("ExporterForm"));
    _totalTracks = _exporter->TrackCount();
    auto *layout = new controls::AnchorLayout(this, QSize(kWidth, kHeight));
    // Rows start 32 apart and are 20 high. The left edge of 20 plus the width of 403 leaves a
    // margin of 20 within the page's 443.
    const auto line = [&](const char *name, int top) {
        auto *label = new StaticTextFlickerFree(this);
        label->setObjectName(QLatin1String(name));
        label->SetText(QStringLiteral("Progress"));
        label->setFocusPolicy(Qt::NoFocus);
        layout->add(label, QRect(20, top, 403, 20), controls::Lock::Left | controls::Lock::Top | controls::Lock::Right);
        return label;
    };
    txtProgress = line("txtProgress", 20);
    txtArtist = line("txtArtist", 52);
    txtAlbum = line("txtAlbum", 84);
    txtTitle = line("txtTitle", 116);
    resize(kWidth, kHeight);
}

ExporterForm::~ExporterForm()
{
    // Leaving while a run is under way (the program quits): the run stops after the file in
    // hand, which it abandons, and the worker is joined before anything it uses goes.
    _exporter->StopCopying();
    Thread1.reset();
    // Finds nothing to remove when the page was never opened.
    std::erase(g_running, this);
}

bool ExporterForm::StopAllRuns(std::chrono::milliseconds bound)
{
    ui::assertGuiThread();
    // Every run is asked before any is waited for, so they wind down side by side. StopCopying
    // ends the file in hand; requestStop also releases a worker that is waiting for the answer to
    // a name clash.
    for (ExporterForm *form : g_running) {
        form->_exporter->StopCopying();
        form->Thread1->requestStop();
    }
    // One deadline for all runs: with three runs and a bound of 2 seconds the wait is at most
    // about 2 seconds, not 6.
    const auto until = std::chrono::steady_clock::now() + bound;
    const auto allEnded = [] {
        return std::none_of(g_running.begin(), g_running.end(),
                            [](const ExporterForm *form) { return form->Thread1->running(); });
    };
    while (!allEnded() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Joins only workers that have ended, since joining a running one would block past the bound.
    for (ExporterForm *form : g_running)
        if (!form->Thread1->running())
            form->Thread1->join();
    if (!allEnded())
        qCWarning(lcCopyPages) << "a copy did not end in time and is left to the end of the program";
    return allEnded();
}

std::unique_ptr<QToolBar> ExporterForm::Toolbar()
{
    controls::PageToolbar toolbar;
    toolbar.AddButton(QStringLiteral("ToolItem1"), QString(), QString())->setEnabled(false);
    toolbar.AddFlexibleSpace(QStringLiteral("ToolItem2"));
    toolbar.AddButton(QStringLiteral("tbrStop"), QStringLiteral("Stop"), QStringLiteral("stopsign"));
    return toolbar.Take();
}

void ExporterForm::ToolbarAction(QToolBar *, QAction *item)
{
    // Only asks for the stop. The page stays until the worker returns from PerformCopy and posts
    // the result page.
    if (controls::IsItem(item, "tbrStop"))
        _exporter->StopCopying();
}

void ExporterForm::Open()
{
    // Listening starts before the run, so a device that goes at any moment of it is heard.
    auto watch = std::make_shared<DisconnectWatch>(this);
    if (dynamic_cast<const iPhoneFileSystem *>(&_exporter->iPod->FileSystem()))
        iPhoneConnectionListener::Instance().AddObserver(watch, "Disconnected");
    else if (m_devices)
        m_devices->ListenForiPods(watch);
    // Thread1 is set from the first opening on, so a page opened again is not listed twice.
    if (!Thread1)
        g_running.push_back(this);
    Thread1 = std::make_unique<ui::Worker>();
    Thread1->start([this](ui::Worker &) { Thread1_Run(); });
}

// The type inside the value tells the two listeners apart: a string is a mount path, a shared
// iPhone is a handheld. Any other type is ignored.
void ExporterForm::DeviceGone(const std::any &value)
{
    const DeviceFileSystem &device = _exporter->iPod->FileSystem();
    if (const auto *mountPath = std::any_cast<std::string>(&value)) {
        const auto *volume = dynamic_cast<const StandardFileSystem *>(&device);
        // The mount path must match this run's volume, so unplugging a different iPod leaves the
        // copy running.
        if (volume && volume->Volume().absolutePath() == *mountPath)
            _exporter->DeviceDisconnected(volume->DriveLetter);
    } else if (const auto *phone = std::any_cast<std::shared_ptr<iPhone>>(&value)) {
        const auto *handheld = dynamic_cast<const iPhoneFileSystem *>(&device);
        if (handheld && handheld->Phone() == *phone)
            _exporter->DeviceDisconnected((*phone)->DeviceName());
    }
}

void ExporterForm::Thread1_Run()
{
    // Set before PerformCopy, which calls them on this same worker thread.
    _exporter->ProgressEvent = [this](const Track &track) { Progress(track); };
    _exporter->Completed = [this](const std::string &summary) { Completed(summary); };
    _exporter->FileCopyPrompt = &m_prompt;
    // A folder that was already set on the exporter is kept.
    if (_exporter->UnfinishedFilesFolder.isNull())
        _exporter->UnfinishedFilesFolder = core::AppHelper::UnfinishedCopiesFolder();

    std::shared_ptr<iPodFileExporterResult> result;
    try {
        result = _exporter->PerformCopy(_destination, kPattern, _importer.get(), FilenameCollisionBehavior::Prompt);
    } catch (const std::exception &error) {
        // The user still reaches the result page: what was done so far, with this error counted.
        qCCritical(lcCopyPages) << "the copy ended with an error:" << error.what();
        platform::usageLog().LogMessage("ExporterForm.CopyError", error.what());
        // PerformCopy creates its result first, so an error thrown later keeps the counts reached
        // so far. Without one, an empty result stands in and the code below never meets null.
        result = _exporter->Result();
        if (!result)
            result = std::make_shared<iPodFileExporterResult>();
        result->OnTrackNotCopied();
        Completed(result->ToString());
    }
    platform::usageLog().LogMessage("FinishedCopying", result->ToString());
    // Posted after the run's label updates, so those are handled first. The captured pointer keeps
    // the result alive until then.
    ui::post(this, [this, result] { ShowExportFinishedForm(result); });
}

void ExporterForm::Progress(const Track &track)
{
    // Counts tracks begun, because the exporter reports a track before copying it; one that is
    // then skipped or fails has been counted too. The third of 12 in an import shows "Importing (3
    // of 12) ".
    ++_tracksCopiedCount;
    const QString count = QStringLiteral("%1 (%2 of %3) ")
                              .arg(_importer ? QStringLiteral("Importing") : QStringLiteral("Copying"))
                              .arg(_tracksCopiedCount)
                              .arg(_totalTracks);
    // The texts are copied here on the worker, so the posted call does not touch the Track.
    const QString artist = QString::fromStdString(track.Artist());
    const QString album = QString::fromStdString(track.Album());
    const QString title = QString::fromStdString(track.Title());
    ui::post(this, [this, count, artist, album, title] {
        txtProgress->SetText(count);
        txtArtist->SetText(artist);
        txtAlbum->SetText(album);
        txtTitle->SetText(title);
    });
}

void ExporterForm::Completed(const std::string &)
{
    // Reset on the worker, like the increment in Progress, so the counter needs no lock.
    _tracksCopiedCount = 0;
    ui::post(this, [this] {
        txtArtist->SetText(QString());
        txtAlbum->SetText(QString());
        txtTitle->SetText(QString());
    });
}

void ExporterForm::ShowExportFinishedForm(std::shared_ptr<iPodFileExporterResult> result)
{
    (new ExporterFinishedForm(QString::fromStdString(result->ToString()), _destination, _importer,
                              result->CopiesNotImported() > 0, QString::fromStdString(result->EndingText())))
        ->Show();
    // Emitted after Show, so whoever handles it finds the result page already pushed.
    emit Finished();
}
