#pragma once
// The page shown while one copy or import runs: starts the run on its own worker when it opens,
// shows the count and the artist, album and title of the track in hand, offers "Stop", reports
// the end to the vendor service and hands over to the result page. A device that goes during
// the run stops it at once. GUI thread only; the worker reaches the labels only through queued
// calls, in the order it makes them.

#include "copy/gui/FileCopyPrompt.h"
#include "platform/FolderItem.h"
#include "platform/Ui.h"
#include "window/HelperWindowHVX.h"

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

class IITunesImporter;
class DeviceDetection;
class StaticTextFlickerFree;
class Track;
class iPodFileExporter;
class iPodFileExporterResult;

class ExporterForm : public HelperWindowHVX {
    Q_OBJECT
public:
    static constexpr int kWidth = 443, kHeight = 156;

    ExporterForm(std::shared_ptr<iPodFileExporter> exporter, std::shared_ptr<IITunesImporter> importer,
                 platform::FolderItem destination);
    ~ExporterForm() override;

    // The quit road: asks every run under way to stop and waits for them, at most bound in all.
    // A run that has not ended by then is left to the end of the process, and what it leaves is
    // removed at the next start. True when every run has ended.
    static bool StopAllRuns(std::chrono::milliseconds bound);

    std::unique_ptr<QToolBar> Toolbar() override;
    void ToolbarAction(QToolBar *toolbar, QAction *item) override;

    // Where the page hears that a mounted iPod went: the run's detection, given before the page
    // is shown (without one only a failing copy finds the device gone). A handheld's leaving is
    // heard from the handheld listener.
    void WatchDevices(std::shared_ptr<DeviceDetection> devices) { m_devices = std::move(devices); }
    // A device went (the iPod listener's or the handheld listener's "Disconnected" value); when
    // it is the run's device, the run stops at once and its result names the device.
    void DeviceGone(const std::any &value);

    StaticTextFlickerFree *txtProgress = nullptr, *txtArtist = nullptr, *txtAlbum = nullptr, *txtTitle = nullptr;

signals:
    // The run has ended and the result page is shown.
    void Finished();

protected:
    void Open() override;

private:
    void Thread1_Run();
    // On the copy worker, inside the run.
    void Progress(const Track &track);
    void Completed(const std::string &summary);
    // Back on the GUI thread after the run.
    void ShowExportFinishedForm(std::shared_ptr<iPodFileExporterResult> result);

    std::shared_ptr<iPodFileExporter> _exporter;
    std::shared_ptr<IITunesImporter> _importer;
    platform::FolderItem _destination;
    std::int32_t _tracksCopiedCount = 0; // worker only while it runs
    std::int32_t _totalTracks = 0;
    GuiFileCopyPrompt m_prompt;
    std::shared_ptr<DeviceDetection> m_devices;
    std::unique_ptr<ui::Worker> Thread1;
};
