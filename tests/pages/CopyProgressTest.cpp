// The copy's own pages on the real main window: what the progress page shows, in what order,
// and what it reports; the result page's words for a stopped run, skipped files and a device
// pulled out mid-copy (a real FAT32 volume, a simulated handheld); and the usage events the easy
// page reports.
#include "CopyFixture.h"

#include "controls/StaticTextFlickerFree.h"
#include "copy/gui/ExporterFinishedForm.h"
#include "copy/gui/ExporterForm.h"
#include "copy/gui/FileCopyPrompt.h"
#include "copy/iPodFileExporter.h"
#include "core/LogToFileAndWindow.h"
#include "device/DeviceDetection.h"
#include "device/SimulatedHandhelds.h"
#include "device/iPhoneConnectionListener.h"
#include "device/iPod.h"
#include "devicedb/DeviceDouble.h"
#include "pages/PagesOnWindow.h"
#include "pages/winBasic.h"
#include "platform/ProgramLog.h"
#include "service/logarchive/LogArchive.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchVolume.h"
#include "support/TestFiles.h"
#include "window/MainWindowHVX.h"
#include "window/MainWindowHVXToolbar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using copytest::TestDevice;
using copytest::TestTrack;
using platform::FolderItem;

namespace {

using pagetest::item;
using pagetest::top;

using Lines = std::array<QString, 4>;

Lines linesOf(const ExporterForm &page)
{
    return {page.txtProgress->Text(), page.txtArtist->Text(), page.txtAlbum->Text(), page.txtTitle->Text()};
}

// Answers every name-clash question as it comes up, after handing it to look.
class PromptAnswerer {
public:
    explicit PromptAnswerer(std::function<void(FileCopyPrompt &)> answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            if (auto *prompt = qobject_cast<FileCopyPrompt *>(QApplication::activeModalWidget());
                prompt && prompt->isVisible() && prompt != m_last.data()) {
                m_last = prompt;
                answer(*prompt);
            }
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
    QPointer<FileCopyPrompt> m_last; // a later question may take the place of a gone one
};

// The page a copy is started from, kept under the copy's pages: the window closes with its
// last page.
class StartPage : public HelperWindowHVX {};

class CopyPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        pagesBefore = MainWindowHVX::instance().pageCount();
        MainWindowHVX::instance().show();
        (new StartPage)->Show(true);
    }
    void TearDown() override
    {
        while (MainWindowHVX::instance().pageCount() > pagesBefore)
            MainWindowHVX::instance().Pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pushes a progress page for the run, as the copy start does.
    ExporterForm *showProgress(std::shared_ptr<iPodFileExporter> exporter, const fs::path &destination,
                               std::shared_ptr<IITunesImporter> importer = nullptr)
    {
        auto *page = new ExporterForm(std::move(exporter), std::move(importer), FolderItem(destination));
        page->WatchDevices(devices);
        page->Show(false);
        return page;
    }

    static bool waitForResult()
    {
        return support::waitUntil([] { return top<ExporterFinishedForm>() != nullptr; }, std::chrono::seconds(60));
    }

    // A detection over no volumes: the page listens to it instead of the program's.
    std::shared_ptr<DeviceDetection> devices = std::make_shared<DeviceDetection>(platform::VolumeMonitor::Options{});
    std::size_t pagesBefore = 0;
};

std::vector<TestTrack> threeTracks()
{
    return {{1, "One", "A", "B", ":iPod_Control:Music:F00:T1.mp3", "one"},
            {2, "", "", "", ":iPod_Control:Music:F00:T2.mp3", "two"},
            {3, "Three", "C", "D", ":iPod_Control:Music:F01:T3.mp3", "three"}};
}

// Each track's artist, album and title appear with its count as the track starts: the engine
// waits at every name clash, so the lines can be read exactly when each track is in hand.
TEST_F(CopyPages, ProgressShowsEachTrackInTurnThenTheResult)
{
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "import" : "copy");
        support::RecordedUsage usage;
        TestDevice device(threeTracks(), {});
        support::TempDir out;
        for (const char *taken : {"A/B/One.mp3", "Unknown Artist/Unknown Album/Unknown.mp3", "C/D/Three.mp3"})
            support::writeFile(out / taken, std::string("the user's own"));
        auto exporter = std::make_shared<iPodFileExporter>(device.device);
        exporter->SetTracksToCopy(device.allTracks());
        auto importer = import ? std::make_shared<copytest::RecordingImporter>() : nullptr;

        std::vector<Lines> seen;
        ExporterForm *page = nullptr;
        PromptAnswerer answerer([&](FileCopyPrompt &prompt) {
            seen.push_back(linesOf(*page));
            prompt.PushButton2->click(); // Rename
        });
        page = showProgress(exporter, out.path(), importer);
        // Nothing reported yet: every line reads "Progress", and the one item is "Stop".
        EXPECT_EQ(linesOf(*page), (Lines{"Progress", "Progress", "Progress", "Progress"}));
        ASSERT_NE(item("tbrStop"), nullptr);
        EXPECT_EQ(item("tbrStop")->text(), "Stop");
        ASSERT_TRUE(waitForResult()) << seen.size() << " tracks seen";

        const QString verb = import ? "Importing (" : "Copying (";
        EXPECT_EQ(seen, (std::vector<Lines>{{verb + "1 of 3) ", "A", "B", "One"},
                                            {verb + "2 of 3) ", "Unknown Artist", "Unknown Album", ""},
                                            {verb + "3 of 3) ", "C", "D", "Three"}}));
        // The count line keeps its last text, the track lines are emptied.
        EXPECT_EQ(linesOf(*page), (Lines{verb + "3 of 3) ", "", "", ""}));
        const QString summary = import ? "Imported 3 files" : "Copied 3 files";
        EXPECT_EQ(top<ExporterFinishedForm>()->txtProgress->Text(), summary);
        EXPECT_EQ(top<ExporterFinishedForm>()->txtDetails->text(), "");
        ASSERT_EQ(usage.log->events.size(), 1u);
        EXPECT_EQ(usage.log->events[0],
                  (std::pair<std::string, std::string>{"FinishedCopying", summary.toStdString()}));

        // Back leaves the result and the progress page together.
        item("tbrBack")->trigger();
        EXPECT_EQ(MainWindowHVX::instance().pageCount(), pagesBefore + 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Stop pressed while a name clash is asked about: the run ends after that track. The result page
// says it was stopped, how many files it never came to and how many were skipped; the summary
// the service receives is the plain line.
TEST_F(CopyPages, AStoppedRunSaysSoAndCountsWhatItSkipped)
{
    support::RecordedUsage usage;
    std::vector<TestTrack> tracks = threeTracks();
    tracks.push_back({4, "Four", "E", "F", ":iPod_Control:Music:F01:T4.mp3", "four"});
    TestDevice device(tracks, {});
    support::TempDir out;
    support::writeFile(out / "Unknown Artist/Unknown Album/Unknown.mp3", std::string("the user's own"));
    auto exporter = std::make_shared<iPodFileExporter>(device.device);
    exporter->SetTracksToCopy(device.allTracks());

    PromptAnswerer answerer([&](FileCopyPrompt &prompt) {
        item("tbrStop")->trigger();
        item("tbrStop")->trigger();  // twice is as once
        prompt.PushButton1->click(); // Skip
    });
    showProgress(exporter, out.path());
    ASSERT_TRUE(waitForResult());
    EXPECT_EQ(top<ExporterFinishedForm>()->txtProgress->Text(), "Copied 1 file");
    EXPECT_EQ(top<ExporterFinishedForm>()->txtDetails->text(),
              "The copy was stopped. 2 files were not copied. 1 file was skipped: a file of that name was already "
              "there.");
    ASSERT_EQ(usage.log->events.size(), 1u);
    EXPECT_EQ(usage.log->events[0], (std::pair<std::string, std::string>{"FinishedCopying", "Copied 1 file"}));
    EXPECT_EQ(support::readFile(out / "Unknown Artist/Unknown Album/Unknown.mp3"), "the user's own");
    EXPECT_TRUE(fs::exists(out / "A/B/One.mp3"));
    EXPECT_FALSE(fs::exists(out / "C"));
}

// A real FAT32 iPod pulled out (unmounted, its mount folder removed as the desktop does) while
// its first track is being copied: the run stops at once, the result page names the device, no
// partial file is left, and the exported log tells which track failed and why.
TEST_F(CopyPages, APulledOutDeviceStopsTheCopyAndIsNamed)
{
    support::TempDir dir;
    std::string whyNot;
    auto volume = support::ScratchVolume::make(support::ScratchVolume::Kind::Fat32, dir.path(),
                                               dir / "volumes" / "TESTPOD", "TESTPOD", whyNot);
    if (!volume)
        GTEST_SKIP() << "no FAT32 volume can be mounted here: " << whyNot;
    const std::string big(1 << 20, 'b'); // several blocks: the pull lands mid-file
    TestDevice device({{1, "One", "A", "B", ":iPod_Control:Music:F00:T1.mp3", big},
                       {2, "Two", "A", "B", ":iPod_Control:Music:F00:T2.mp3", big},
                       {3, "Three", "A", "B", ":iPod_Control:Music:F00:T3.mp3", big}},
                      {}, dir / "volumes");
    const fs::path mountPoint = volume->root();
    ASSERT_EQ(device.volume, mountPoint);

    // This detection watches the folder the volume is mounted in, as the program's watches
    // /media/$USER.
    platform::VolumeMonitor::Options sources;
    sources.volumeFolders = {dir / "volumes"};
    auto volumes = std::make_shared<DeviceDetection>(sources);

    // The program log of the run, in a "Logs" folder, as the application keeps it.
    core::LogToFileAndWindow programLog(FolderItem(dir / "Logs" / "run Log.txt"));
    programLog.LogToFile = true;
    programLog.LogWithDateAndTime = true;
    fs::create_directories(dir / "Logs");
    platform::installProgramLog([&](const std::string &text) { static_cast<void>(programLog.Log(text)); });
    struct Uninstall {
        ~Uninstall() { platform::installProgramLog({}); }
    } uninstall;

    auto exporter = std::make_shared<iPodFileExporter>(device.device);
    exporter->SetTracksToCopy(device.allTracks());
    std::optional<std::chrono::steady_clock::time_point> pulled;
    bool heard = false;
    device.fileSystem->afterFirstBlock = [&](const std::string &) {
        // On the copy worker, with the first file half copied: pulled out, and the copy goes on
        // until the page hears of it (a lazily unmounted volume still serves what is open).
        std::system(("fusermount -u -z '" + mountPoint.string() + "' && rmdir '" + mountPoint.string() + "'").c_str());
        pulled = std::chrono::steady_clock::now();
        heard = support::waitUntil([&] { return exporter->StopRequested(); }, std::chrono::seconds(10));
    };
    support::TempDir out;
    auto *page = new ExporterForm(exporter, nullptr, FolderItem(out.path()));
    page->WatchDevices(volumes);
    page->Show(false);
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(pulled.has_value());
    EXPECT_TRUE(heard);
    EXPECT_LT(std::chrono::steady_clock::now() - *pulled, std::chrono::seconds(2));

    EXPECT_EQ(top<ExporterFinishedForm>()->txtProgress->Text(), "No files were copied with 1 error");
    EXPECT_EQ(top<ExporterFinishedForm>()->txtDetails->text(),
              "The copy stopped because \u201CTESTPOD\u201D was disconnected. 2 files were not copied.");
    EXPECT_TRUE(copytest::listing(out.path()).empty()) << "a partial file or its folders were left";

    auto archive = LogArchive::exportLogs(FolderItem(dir / "Logs"), FolderItem(dir / "Desktop"), "Velistra",
                                          std::chrono::system_clock::now());
    ASSERT_TRUE(archive.ok()) << archive.error().describe();
    std::string logged;
    if (FILE *unzip = ::popen(("unzip -p '" + archive->path().string() + "'").c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, unzip))
            logged += buffer;
        ::pclose(unzip);
    }
    EXPECT_NE(logged.find("track 1 \u201COne\u201D was not copied. Device path: iPod_Control:Music:F00:T1.mp3"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("Error: the device was disconnected"), std::string::npos) << logged;
    EXPECT_NE(logged.find("\u201CTESTPOD\u201D was disconnected; 2 chosen tracks were not copied."), std::string::npos)
        << logged;
}

// Listens to nothing; registering it makes the handheld listener listen.
struct Deaf : core::IObserver {
    bool Notify(core::Subject &, const std::string &, const std::any &) override { return false; }
};

// A handheld unplugged while its copy waits at a name clash: the handheld listener's
// "Disconnected" stops the run, and the result page names the handheld.
TEST_F(CopyPages, AnUnpluggedHandheldStopsTheCopyAndIsNamed)
{
    SimulatedHandhelds handhelds;
    struct Shutdown {
        ~Shutdown() { iPhoneConnectionListener::Shutdown(); }
    } shutdown;
    handhelds.plugDemo("PHONE");
    iPhoneConnectionListener::Instance().AddObserver(std::make_shared<Deaf>(), "Connected");
    ASSERT_TRUE(support::waitUntil(
        [] {
            const auto phones = iPhoneConnectionListener::Connections();
            return phones.size() == 1 && phones.front()->IsConnected();
        },
        std::chrono::seconds(30)));
    support::TempDir dir;
    fs::create_directories(dir / "data");
    auto opened = iPhoneConnectionListener::Connections().front()->ConvertToiPod(FolderItem(dir / "data"));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    const TrackArray tracks = opened.value()->Tracks()->ReturnAllTracks();
    ASSERT_GT(tracks.size(), 1u);

    auto exporter = std::make_shared<iPodFileExporter>(opened.value());
    exporter->SetTracksToCopy(tracks);
    support::TempDir out;
    support::writeFile(out / "The Lanterns/Harbour Songs/Morning Light.wav", std::string("the user's own"));
    bool heard = false;
    PromptAnswerer answerer([&](FileCopyPrompt &prompt) {
        fs::remove_all(handhelds.root / "PHONE"); // unplugged
        heard = support::waitUntil([&] { return exporter->StopRequested(); }, std::chrono::seconds(30));
        prompt.PushButton2->click(); // Rename: too late, the device has gone
    });
    showProgress(exporter, out.path());
    ASSERT_TRUE(waitForResult());
    EXPECT_TRUE(heard);
    EXPECT_EQ(top<ExporterFinishedForm>()->txtProgress->Text(), "No files were copied with 1 error");
    EXPECT_EQ(top<ExporterFinishedForm>()->txtDetails->text().toStdString(),
              "The copy stopped because \u201CDemo iPhone\u201D was disconnected. " +
                  std::to_string(tracks.size() - 1) + " files were not copied.");
    EXPECT_EQ(copytest::listing(out.path()),
              (std::vector<std::string>{"The Lanterns/", "The Lanterns/Harbour Songs/",
                                        "The Lanterns/Harbour Songs/Morning Light.wav"}));
}

// The easy page reports each start before anything is asked, and the progress page the end of
// the run with its summary; a start the user cancels at the iTunes question reports only itself.
TEST_F(CopyPages, TheEasyPageReportsEachStartAndTheRunItsEnd)
{
    support::TempDir home;
    const support::FoldersBelow folders(home.path());
    TestDevice device(threeTracks(), {});
    auto *easy = new winBasic(pages::PageSettings{});
    easy->Show(device.device);

    support::RecordedUsage usage;
    QTimer cancelITunes;
    QObject::connect(&cancelITunes, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            if (QAbstractButton *cancel = box->button(QMessageBox::Cancel))
                cancel->click();
    });
    cancelITunes.start(5);
    item("tbriTunes")->trigger();
    EXPECT_EQ(top<winBasic>(), easy);
    item("tbrHardDrive")->trigger();
    // The progress page is pushed under the main toolbar's own "Stop" before the run ends.
    ASSERT_TRUE(waitForResult());
    EXPECT_EQ(top<ExporterFinishedForm>()->txtProgress->Text(), "Copied 3 files");
    EXPECT_EQ(usage.log->events,
              (std::vector<std::pair<std::string, std::string>>{{"StartBasicCopyToiTunes", ""},
                                                                {"StartBasicCopyToHardDrive", ""},
                                                                {"FinishedCopying", "Copied 3 files"}}));
    EXPECT_TRUE(fs::exists(home / "Music" / "Velistra 1" / "A" / "B" / "One.mp3"));
    item("tbrBack")->trigger();
    EXPECT_EQ(top<winBasic>(), easy);
}

} // namespace
