// The application object's roads with an injected clock, a recording usage logger and
// recorded windows: start-up, quit, unhandled errors, menus.
#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/ServerLogger.h"
#include "copy/CopyFixture.h"
#include "copy/gui/ExporterForm.h"
#include "copy/iPodFileExporter.h"
#include "core/AppHelper.h"
#include "core/BPrefs.h"
#include "core/HVXPrefs.h"
#include "core/Logger.h"
#include "mobiledevice/MobileDevice.h"
#include "peers/HandheldPeer.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Settings.h"
#include "platform/Ui.h"
#include "platform/UnfinishedFiles.h"
#include "support/HostileFiles.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchVolume.h"
#include "support/TestFiles.h"
#include "window/HelperWindowHVX.h"
#include "window/MainWindowHVX.h"

#include "Fixtures.h"

#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct Report {
    std::string event, detail;
    bool synchronous;
};

class RecordingLogger : public ServerLogger {
public:
    void LogMessage(const std::string &e, const std::string &d) override
    {
        std::lock_guard lock(mutex);
        reports.push_back({e, d, false});
    }
    void LogMessageSynchronous(const std::string &e, const std::string &d) override
    {
        std::lock_guard lock(mutex);
        reports.push_back({e, d, true});
    }
    std::vector<Report> named(const std::string &event)
    {
        std::lock_guard lock(mutex);
        std::vector<Report> out;
        for (const Report &r : reports)
            if (r.event == event)
                out.push_back(r);
        return out;
    }
    std::mutex mutex;
    std::vector<Report> reports;
};

// The settings of a run: with a service address (loopback, nothing listens: the recording
// logger stands in for the real one) or without one, as a fresh installation is; handhelds
// through the backend named (none: the machine's usbmuxd is never asked).
core::AppContext contextWith(bool service, const std::string &handhelds)
{
    std::map<std::string, std::string> values{{"MobileDeviceBackend", handhelds}};
    if (service)
        values["ServerUrl"] = "http://127.0.0.1:9/";
    return {core::AppIdentity{}, platform::Settings::fromValues(values), {}};
}

class TestApp : public App {
public:
    explicit TestApp(bool service = true, const std::string &handhelds = "none") : App(contextWith(service, handhelds))
    {
    }

    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    std::vector<std::string> feedbackMessages;
    QStringList messages;
    int quits = 0, closes = 0, cancelCloses = 0, abouts = 0, exports = 0;
    std::string libraryVersion;
    bool hasLibrary = false;
    // Runs inside the (recorded) feedback window, as its modal loop would run other handlers.
    std::function<void()> whileFeedbackShows;

    bool _ExportLogMenuItemHVX_Action() override
    {
        ++exports;
        return App::_ExportLogMenuItemHVX_Action();
    }

protected:
    void showFeedbackWindow(const std::string &message) override
    {
        feedbackMessages.push_back(message);
        if (whileFeedbackShows)
            whileFeedbackShows();
    }
    void showAboutWindow() override { ++abouts; }
    void showMessage(const QString &text) override { messages.append(text); }
    std::shared_ptr<ServerLogger> makeServerLogger() override { return logger; }
    void quitEventLoop() override { ++quits; }
    void CancelClose() override { ++cancelCloses; }
    void Close() override
    {
        ++closes;
        if (realClose)
            App::Close();
    }

public:
    bool realClose = false; // the program's own end of the run (the handheld detection's) too
};

// 2011-05-03 14:02:09 local time.
platform::TimePoint fixedStart()
{
    std::tm t{};
    t.tm_year = 111, t.tm_mon = 4, t.tm_mday = 3, t.tm_hour = 14, t.tm_min = 2, t.tm_sec = 9, t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class AppRoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setClockForTests(fixedStart);
        core::HVXPrefs::ResetForTests();
        data = home / "data" / "Velistra 10.2 Release 1";
    }
    void TearDown() override
    {
        app.reset();
        if (MainWindowHVX::exists())
            delete &MainWindowHVX::instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setClockForTests({});
        core::HVXPrefs::ResetForTests();
    }
    void start(bool service = true, const std::string &handhelds = "none")
    {
        app = std::make_unique<TestApp>(service, handhelds);
        app->Event_Open();
    }
    std::vector<fs::path> logFiles() const
    {
        std::vector<fs::path> out;
        for (const auto &e : fs::directory_iterator(data / "Logs"))
            out.push_back(e.path().filename());
        return out;
    }
    QString topPageName() const
    {
        QWidget *top = MainWindowHVX::instance().topPage();
        return top ? QString(top->metaObject()->className()) : QString();
    }

    support::TempDir home;
    // The user's folders inside the test's own, and what a test changes on top; all put back
    // after it, the later first.
    const support::FoldersBelow folders{home.path()};
    support::ScopedEnvironment environment;
    fs::path data;
    std::unique_ptr<TestApp> app;
};

// The application sets the trace and the preference store up from its own settings.
TEST_F(AppRoads, TheTraceAndThePreferenceStoreTakeTheContextsSettings)
{
    core::Logger::ResetForTests();
    {
        App configured(
            {core::AppIdentity{},
             platform::Settings::fromValues({{"ProgramEncryptionSeed", "the run's seed"}, {"TraceLogOn", "true"}}),
             {}});
        ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed().ok());
        core::Logger::WriteLog("MobileDevice.AMDeviceConnect", false, {"ret", 0});
    }
    const auto prefs = support::readBytes(core::BPrefs::PrefsFile().path());
    EXPECT_TRUE(core::BPrefs::ReadPrefsBytes(prefs, core::BPrefs::GenerateKey("the run's seed"))->hasKey("Eula"));
    EXPECT_TRUE(core::Logger::Location().exists());
    core::Logger::ResetForTests();
}

TEST_F(AppRoads, StartUpMakesTheFoldersEmptiesTempAndOpensTheWindow)
{
    support::writeFile(data / "Temp" / "left-over" / "file", "x");
    support::writeFile(data / "Logs" / "old.txt", "old");
    support::writeFile(data / "Backup" / "kept", "b");
    start();
    EXPECT_TRUE(fs::is_directory(data / "Temp"));
    EXPECT_TRUE(fs::is_empty(data / "Temp"));
    EXPECT_EQ(support::readFile(data / "Logs" / "old.txt"), "old");
    EXPECT_TRUE(fs::exists(data / "Backup" / "kept"));
    EXPECT_EQ(logFiles(), std::vector<fs::path>{"old.txt"}); // no entry yet, so no new file

    MainWindowHVX &window = MainWindowHVX::instance();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle().toStdString(), "Velistra");
    QStringList menus;
    for (QAction *a : window.menuBar()->actions())
        menus.append(a->text());
    EXPECT_EQ(menus, (QStringList{"&File", "Help"}));
    EXPECT_EQ(topPageName(), "EulaWindowHVX"); // a fresh machine: the licence comes first
    // The menu bar attached at start-up takes nothing from the first page's own size.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.contentArea()->size(), window.topPage()->size());
}

TEST_F(AppRoads, WithoutAnyiTunesLibraryTheUserGoesOnToDeviceSelection)
{
    ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed());
    start();
    EXPECT_EQ(app->iTunesVersion(), "");
    EXPECT_EQ(topPageName(), "CheckForUpdateHVX");
    // Nothing listens at the service's address, so the update check ends on the main road.
    EXPECT_TRUE(support::waitUntil([&] { return topPageName() == "winSelectIDevice"; }));
    EXPECT_EQ(MainWindowHVX::instance().pageCount(), 2u); // the update check stays beneath
}

// A fresh installation has no service address: there is nothing to ask or send, so no update
// page is shown, no feedback window is offered, and quitting does not wait.
TEST_F(AppRoads, WithoutAServiceThereIsNoUpdatePageAndNoFeedbackWindow)
{
    ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed());
    start(false);
    EXPECT_EQ(topPageName(), "winSelectIDevice");
    EXPECT_EQ(MainWindowHVX::instance().pageCount(), 1u);
    QAction *feedback = MainWindowHVX::instance().menuBar()->findChild<QAction *>("FeedbackMenuItemHVX");
    ASSERT_NE(feedback, nullptr);
    EXPECT_FALSE(feedback->isEnabled());
    EXPECT_TRUE(app->dispatchMenuItem("FeedbackMenuItemHVX"));
    ui::reportUnhandled(std::make_exception_ptr(platform::RuntimeException("reported, not asked about")));
    EXPECT_EQ(app->logger->named("UnhandledExceptionHVX").size(), 1u);
    MainWindowHVX::instance().close();
    EXPECT_EQ(app->quits, 1);
    EXPECT_TRUE(app->feedbackMessages.empty());
}

TEST_F(AppRoads, WithoutAServiceAgreeingGoesStraightToTheMainRoad)
{
    start(false);
    ASSERT_EQ(topPageName(), "EulaWindowHVX");
    QPushButton *agree = MainWindowHVX::instance().topPage()->defaultButton();
    ASSERT_NE(agree, nullptr);
    EXPECT_EQ(agree->text(), "Agree");
    agree->click();
    EXPECT_TRUE(core::HVXPrefs::IsEulaAccepted());
    EXPECT_EQ(topPageName(), "winSelectIDevice");
}

TEST_F(AppRoads, ADataFolderThatCannotBeMadeIsReportedOnceAtStart)
{
    support::writeFile(home / "blocked", std::string("a file where the data folder would go"));
    environment.set("XDG_DATA_HOME", (home / "blocked").string());
    start();
    ASSERT_EQ(app->messages.size(), 1);
    EXPECT_TRUE(app->messages[0].contains("could not be made")) << app->messages[0].toStdString();
}

// A standard exception does not know where it was thrown: the report says so instead of
// showing the reporter's own stack as if it were the error's.
TEST_F(AppRoads, AStandardExceptionIsReportedWithoutAMisleadingStack)
{
    start();
    ui::reportUnhandled(std::make_exception_ptr(std::out_of_range("vector index 9")));
    const auto reports = app->logger->named("UnhandledExceptionHVX");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].detail, "std::out_of_range: vector index 9\n"
                                 "No stack is known: the error was not raised by the program's own exceptions.");
}

// The version gate reads the real library file where the stand-in keeps it.
TEST_F(AppRoads, TheLibrarysiTunesVersionChoosesTheFirstPage)
{
    const struct {
        const char *version;
        const char *page;
    } cases[] = {{"10.1.5", "winSelectIDevice"}, {"11.0", "winNotCompatible"}, {"11.0&lt;b&gt;", "winNotCompatible"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        support::writeFile(home / "Music" / "iTunes" / "iTunes Library.xml",
                           fixtures::libraryText(fixtures::standardHeader(c.version)));
        ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed());
        start();
        EXPECT_EQ(app->iTunesVersion(), c.version);
        app->OpenMainWindow();
        EXPECT_EQ(topPageName(), c.page);
        // The version comes from a file on disk: it is shown as text, never as markup.
        for (const QLabel *label : MainWindowHVX::instance().topPage()->findChildren<QLabel *>())
            if (label->text().contains("&lt;b&gt;")) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
            }
        TearDown();
        SetUp();
    }
}

// Each of the files start-up reads, replaced by something hostile: the first page still shows
// (a FIFO once kept the window away for good, a deep property list crashed the program before
// it, a file of gigabytes held it for half a minute).
TEST_F(AppRoads, HostileFilesWhereItsOwnFilesBelongStillOpenTheFirstPage)
{
    const fs::path places[] = {data / "Prefs", home / "Library/Preferences/com.apple.iTunes.plist",
                               home / "Music/iTunes/iTunes Library.xml"};
    for (const fs::path &place : places) {
        for (const auto &c : support::hostileCases()) {
            SCOPED_TRACE(place.filename().string() + " as " + c.name);
            support::makeHostile(place, c.kind);
            start();
            EXPECT_TRUE(MainWindowHVX::instance().isVisible());
            EXPECT_EQ(app->iTunesVersion(), "");
            EXPECT_EQ(topPageName(), "EulaWindowHVX"); // no agreement could be read
            TearDown();
            SetUp();
            fs::remove_all(place);
        }
    }
}

TEST(AppVersionGate, SupportedVersionsLeadToDeviceSelection)
{
    struct Case {
        const char *version;
        App::FirstPage page;
    } cases[] = {{"10.2", App::FirstPage::SelectDevice},  {"10.1.5", App::FirstPage::SelectDevice},
                 {"9.2", App::FirstPage::SelectDevice},   {"10", App::FirstPage::SelectDevice},
                 {"", App::FirstPage::SelectDevice},      {"10.2.1", App::FirstPage::NotCompatible},
                 {"11.0", App::FirstPage::NotCompatible}, {"10.10", App::FirstPage::NotCompatible}};
    for (const Case &c : cases)
        EXPECT_EQ(App::firstPageFor(c.version), c.page) << c.version;
}

TEST_F(AppRoads, UnhandledErrorsFromHandlerTimerAndWorkerEachTakeTheRoadOnce)
{
    start();
    support::writeFile(data / "Temp" / "scratch", "x");

    struct Thrower : QObject {
        bool event(QEvent *) override { throw platform::IOException("from an event handler"); }
    } receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&receiver);

    QTimer::singleShot(1, [] { throw platform::OutOfBoundsException("from a timer"); });
    ASSERT_TRUE(support::waitUntil([&] { return app->feedbackMessages.size() == 2; }));

    ui::Worker worker;
    worker.start([](ui::Worker &) { throw platform::NilObjectException("from a worker"); });
    worker.join();
    ASSERT_TRUE(support::waitUntil([&] { return app->feedbackMessages.size() == 3; }));

    const auto reports = app->logger->named("UnhandledExceptionHVX");
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[0].detail.find("from an event handler"), std::string::npos);
    EXPECT_NE(reports[0].detail.find("IOException"), std::string::npos) << reports[0].detail;
    EXPECT_NE(reports[1].detail.find("from a timer"), std::string::npos);
    EXPECT_NE(reports[2].detail.find("from a worker"), std::string::npos);
    for (const auto &message : app->feedbackMessages)
        EXPECT_EQ(message, app->FeedbackErrorMessage);
    EXPECT_FALSE(fs::exists(data / "Temp")); // gone until the next start

    // One program log, named by the start time; never a system log.
    const fs::path log = data / "Logs" / "2011-05-03 14.02.09 Velistra Log.txt";
    ASSERT_EQ(logFiles(), std::vector<fs::path>{log.filename()});
    std::ifstream in(log);
    int entries = 0;
    for (std::string line; std::getline(in, line);)
        entries += line.rfind("2011-05-03 14:02:09 ", 0) == 0;
    EXPECT_EQ(entries, 3);

    // The program goes on: the menus still answer.
    EXPECT_TRUE(app->dispatchMenuItem("AboutMenuItemHVX"));
    EXPECT_EQ(app->abouts, 1);
}

TEST_F(AppRoads, AnErrorWhileTheErrorWindowShowsIsReportedWithoutAnotherWindow)
{
    // A handler that fails again and again (a repeating timer, say) runs inside the open
    // feedback window's loop: every failure is logged and reported, but the windows must not
    // pile up one inside the other until the stack runs out.
    start();
    int raised = 0;
    app->whileFeedbackShows = [&] {
        while (raised < 50) {
            ++raised;
            ui::reportUnhandled(std::make_exception_ptr(platform::RuntimeException("again")));
        }
    };
    ui::reportUnhandled(std::make_exception_ptr(platform::RuntimeException("first")));
    EXPECT_EQ(app->feedbackMessages.size(), 1u);
    EXPECT_EQ(app->logger->named("UnhandledExceptionHVX").size(), 51u);

    // Once the window is closed, the next error opens one again.
    app->whileFeedbackShows = nullptr;
    ui::reportUnhandled(std::make_exception_ptr(platform::RuntimeException("later")));
    EXPECT_EQ(app->feedbackMessages.size(), 2u);
}

TEST_F(AppRoads, TheErrorRoadWorksBeforeFoldersAndLogsExist)
{
    app = std::make_unique<TestApp>();
    ui::reportUnhandled(std::make_exception_ptr(platform::RuntimeException("too early")));
    EXPECT_EQ(app->feedbackMessages.size(), 1u);
    EXPECT_FALSE(fs::exists(data / "Logs"));
}

TEST_F(AppRoads, MenuItemsAreBoundByNameAlone)
{
    start();
    QMenu *file = MainWindowHVX::instance().menuBar()->findChild<QMenu *>("FileMenu");
    ASSERT_NE(file, nullptr);
    QAction *stray = MenuBar1::instance().addNamedItem(file, "ExportLogMenuItemHVX", "Elsewhere");
    stray->trigger();
    EXPECT_EQ(app->exports, 1);
    ASSERT_EQ(app->messages.size(), 1);
    EXPECT_TRUE(app->messages[0].contains("Velistra 2011-05-03 14.02.09.zip")) << app->messages[0].toStdString();
    EXPECT_TRUE(fs::exists(home / "Desktop" / "Velistra 2011-05-03 14.02.09.zip"));

    MenuBar1::instance().addNamedItem(file, "SomethingElse", "Other")->trigger();
    EXPECT_FALSE(app->dispatchMenuItem("SomethingElse"));
    EXPECT_EQ(app->exports, 1);
    EXPECT_EQ(app->abouts, 0);
    EXPECT_TRUE(app->feedbackMessages.empty());
    EXPECT_EQ(app->quits, 0);
}

TEST_F(AppRoads, QuitItemCtrlQAndClosingTheWindowTakeOneRoadOnce)
{
    start();
    QAction *quit = MainWindowHVX::instance().menuBar()->findChild<QAction *>("FileQuit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));
    MainWindowHVX &window = MainWindowHVX::instance();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(app->quits, 1);
    quit->trigger();
    window.close();
    app->finalise();
    app->finalise();
    EXPECT_EQ(app->cancelCloses, 1);
    EXPECT_EQ(app->closes, 1);
    EXPECT_EQ(app->quits, 1);
    EXPECT_FALSE(fs::exists(data / "Temp"));
}

#ifdef VELISTRA_TEST_HANDHELD_PEER
// A handheld whose lockdown never answers does not hold the quit road: the library waits 30 s
// for each reply, and the process lived on that long after its window had gone.
TEST_F(AppRoads, QuitDoesNotWaitForAHandheldThatNeverAnswers)
{
    fs::create_directories(home / "tree");
    peers::HandheldPeer peer(home.path(), home / "tree", {"--attached", "--silent-lockdown"});
    struct Restore {
        ~Restore() { mobiledevice::Configure({}); }
    } restore;
    environment.set("USBMUXD_SOCKET_ADDRESS", peer.socketAddress());
    ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed());
    // The application sets the handheld layer up from its own settings.
    start(false, "imobiledevice");
    app->realClose = true;
    ASSERT_EQ(topPageName(), "winSelectIDevice");
    const auto silent = [&] {
        const auto lines = peer.requests();
        return std::find(lines.begin(), lines.end(), "lockdown silent") != lines.end();
    };
    ASSERT_TRUE(support::waitUntil(silent, std::chrono::seconds(60)));
    QAction *quit = MainWindowHVX::instance().menuBar()->findChild<QAction *>("FileQuit");
    ASSERT_NE(quit, nullptr);
    const auto begun = std::chrono::steady_clock::now();
    quit->trigger();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
    EXPECT_EQ(app->closes, 1);
    EXPECT_EQ(app->quits, 1);
}
#endif

struct QuitCase {
    const char *name;
    bool service, eulaAccepted, feedbackSent;
    bool feedbackShown, closingReported;
};

class QuitRoad : public AppRoads, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitRoad, FeedbackAndClosingReport)
{
    const QuitCase &c = GetParam();
    if (c.eulaAccepted) {
        ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed());
    }
    if (c.feedbackSent) {
        ASSERT_TRUE(core::HVXPrefs::MarkFeedbackSent());
    }
    start(c.service);
    MainWindowHVX::instance().close(); // closing the main window quits
    EXPECT_EQ(app->quits, 1);
    EXPECT_EQ(app->feedbackMessages.size(), c.feedbackShown ? 1u : 0u);
    const auto closing = app->logger->named("ProgramCloseHVX");
    ASSERT_EQ(closing.size(), c.closingReported ? 1u : 0u);
    if (c.closingReported) {
        EXPECT_TRUE(closing[0].synchronous);
    }
    if (!c.eulaAccepted) {
        EXPECT_TRUE(app->logger->reports.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QuitRoad,
                         ::testing::Values(QuitCase{"LicenceNotAccepted", true, false, false, false, false},
                                           QuitCase{"NoFeedbackYet", true, true, false, true, true},
                                           QuitCase{"FeedbackSent", true, true, true, false, true},
                                           QuitCase{"NoService", false, true, false, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppRoads, DisplayCompanyUrlAndProgramIcon)
{
    app = std::make_unique<TestApp>();
    struct Case {
        const char *url, *shown;
    } cases[] = {{"http://www.corvane.example", "corvane.example"},
                 {"HTTP://WWW.Corvane.example", "Corvane.example"},
                 {"https://www.corvane.example", "https://www.corvane.example"},
                 {"http://www.a/http://www.b", "a/http://www.b"}};
    for (const Case &c : cases) {
        app->CompanyUrl = c.url;
        EXPECT_EQ(app->DisplayCompanyUrl(), c.shown);
    }
    EXPECT_TRUE(app->ReturnProgramIcon(32, 32).isNull());
    app->Event_Open();
    EXPECT_EQ(app->ProgramIcon.size(), QSize(128, 128));
    EXPECT_EQ(app->ReturnProgramIcon(48, 40).size(), QSize(48, 40));
}

} // namespace

namespace {

// The hidden partial files (".name.xxxxxxxx.part") below folder, relative.
std::vector<std::string> partialFiles(const fs::path &folder)
{
    std::vector<std::string> found;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (platform::isTemporaryName(entry.path().filename().string()))
            found.push_back(entry.path().lexically_relative(folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

std::unique_ptr<support::ScratchVolume> exfatStick(const fs::path &dir, std::string &whyNot)
{
    return support::ScratchVolume::make(support::ScratchVolume::Kind::Exfat, dir, dir / "STICK", "STICK", whyNot);
}

copytest::TestTrack bigTrack()
{
    return {1, "Big", "A", "B", ":iPod_Control:Music:F00:T1.mp3", std::string(4 << 20, 'b')};
}

} // namespace

// Closing the window while a copy onto exFAT (which has no unnamed files) is in the middle of a
// file: the quit stops the copy and waits for it, within its bound, and the hidden partial file
// goes with it.
TEST_F(AppRoads, ClosingTheWindowMidCopyLeavesNoPartialFile)
{
    std::string whyNot;
    const auto stick = exfatStick(home.path(), whyNot);
    if (!stick)
        GTEST_SKIP() << whyNot;
    ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed());
    start(false);
    copytest::TestDevice device({bigTrack()}, {}, home / "device");
    // A slow device: after each block it takes until the copy is told to stop.
    std::atomic<bool> copying{false};
    device.fileSystem->afterEachBlock = [&](const std::atomic<bool> &stop) {
        copying = true;
        for (int i = 0; i < 2000 && !stop.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    auto exporter = std::make_shared<iPodFileExporter>(device.device);
    exporter->SetTracksToCopy(device.allTracks());
    (new ExporterForm(exporter, nullptr, platform::FolderItem(stick->root())))->Show(false);
    ASSERT_TRUE(support::waitUntil([&] { return copying.load(); }));
    EXPECT_EQ(partialFiles(stick->root()).size(), 1u);

    const auto closing = std::chrono::steady_clock::now();
    MainWindowHVX::instance().close();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, App::kQuitWait + std::chrono::seconds(1));
    EXPECT_EQ(app->quits, 1);
    EXPECT_TRUE(exporter->StopRequested());
    EXPECT_EQ(partialFiles(stick->root()), std::vector<std::string>{});
}

// The program killed in the middle of a copy onto exFAT: its next start removes the hidden
// partial file the copy left, and no file of the user's, even one named like it.
TEST_F(AppRoads, TheNextStartRemovesThePartialFileOfAKilledCopy)
{
    EXPECT_EQ(core::AppHelper::UnfinishedCopiesFolder().path(), data / "Unfinished Copies");
    std::string whyNot;
    const auto stick = exfatStick(home.path(), whyNot);
    if (!stick)
        GTEST_SKIP() << whyNot;
    ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed());
    support::writeFile(stick->root() / "A" / "B" / ".Mine.0123abcd.part", std::string("the user's own"));
    support::writeFile(stick->root() / ".Other.89abcdef.part", std::string("the user's own"));

    // The copy runs in a child of this test program (the test below), with this test's data
    // folder, and is killed once its partial file is there.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KILLED_COPY_DESTINATION", QString::fromStdString(stick->root().string()));
    environment.insert("KILLED_COPY_DEVICE_ROOT", QString::fromStdString((home / "device").string()));
    // The child's test main gives it a home of its own; its record goes where the program's is.
    environment.insert("KILLED_COPY_RECORDS", QString::fromStdString((data / "Unfinished Copies").string()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KilledCopy.CopiesUntilKilled"});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(support::waitUntil([&] { return partialFiles(stick->root()).size() == 3; }, std::chrono::seconds(60)))
        << child.readAllStandardOutput().toStdString();
    child.kill(); // SIGKILL: nothing of the program runs after it
    ASSERT_TRUE(child.waitForFinished());

    start(false); // the next start
    EXPECT_EQ(partialFiles(stick->root()),
              (std::vector<std::string>{".Other.89abcdef.part", "A/B/.Mine.0123abcd.part"}));
    EXPECT_EQ(support::readFile(stick->root() / "A" / "B" / ".Mine.0123abcd.part"), "the user's own");
    EXPECT_TRUE(fs::is_empty(data / "Unfinished Copies"));
}

// The child of the test above; does nothing in an ordinary run.
TEST(KilledCopy, CopiesUntilKilled)
{
    const char *destination = std::getenv("KILLED_COPY_DESTINATION");
    const char *deviceRoot = std::getenv("KILLED_COPY_DEVICE_ROOT");
    const char *records = std::getenv("KILLED_COPY_RECORDS");
    if (!destination || !deviceRoot || !records)
        GTEST_SKIP() << "the child of TheNextStartRemovesThePartialFileOfAKilledCopy";
    copytest::TestDevice device({bigTrack()}, {}, deviceRoot);
    device.fileSystem->afterEachBlock = [](const std::atomic<bool> &) {
        std::this_thread::sleep_for(std::chrono::minutes(10)); // until killed
    };
    iPodFileExporter exporter(device.device);
    exporter.SetTracksToCopy(device.allTracks());
    exporter.UnfinishedFilesFolder = platform::FolderItem(records); // as the progress page sets it
    exporter.PerformCopy(platform::FolderItem(destination), "[Artist]:[Album]:[Title]", nullptr,
                         FilenameCollisionBehavior::Skip);
    ADD_FAILURE() << "the copy ended";
}
