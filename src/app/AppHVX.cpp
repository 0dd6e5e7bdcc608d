#include "app/AppHVX.h"

#include "app/MenuBar1.h"
#include "app/ServerLogger.h"
#include "core/AppHelper.h"
#include "core/FolderItemHelper.h"
#include "core/HVXPrefs.h"
#include "core/LogSinks.h"
#include "core/Logger.h"
#include "core/StackCleaner.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/ProgramLog.h"
#include "platform/SpecialFolders.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/UnfinishedFiles.h"
#include "service/gui/AboutWindowHVX.h"
#include "service/gui/CheckForUpdateHVX.h"
#include "service/gui/EulaWindowHVX.h"
#include "service/gui/FeedbackWindowHVX.h"
#include "service/gui/VendorHost.h"
#include "service/logarchive/LogArchive.h"
#include "window/MainWindowHVX.h"
#include "window/winLog.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>

namespace {
AppHVX *g_app = nullptr;

platform::FolderItem madeChild(const platform::FolderItem &parent, const std::string &name)
{
    platform::FolderItem child = parent.child(name);
    // Not checked here: a folder that cannot be made makes the later writes into it fail, and
    // those say so where they happen.
    if (!child.isDirectory())
        (void)child.createAsFolder();
    return child;
}

} // namespace

AppHVX *theApp()
{
    return g_app;
}

AppHVX::AppHVX(core::AppContext context) : m_context(std::move(context))
{
    if (!g_app)
        g_app = this;
    // The trace and the preference store are the run's own; they are set up from the context
    // before anything reads them.
    core::Logger::Configure(m_context.settings.flag("TraceLogOn"), m_context.identity);
    core::HVXPrefs::Configure(m_context.settings.text("ProgramEncryptionSeed"));
    // From the first moment on, so that an error before the folders, the logs and the usage
    // logger exist still takes the road.
    ui::setUnhandledHandler([this](std::exception_ptr error) { Event_UnhandledException(error); });
    // A sink with window output appends to the one log window, on the GUI thread.
    core::LogToFileAndWindow::SetWindowAppender(
        [](const std::string &text) { ui::post([text] { winLog::instance().Append(QString::fromStdString(text)); }); });
}

AppHVX::~AppHVX()
{
    ui::setUnhandledHandler({});
    core::LogToFileAndWindow::SetWindowAppender({});
    platform::installProgramLog({});
    if (ServerLoggerHVX)
        platform::installUsageLog(nullptr);
    if (g_app == this)
        g_app = nullptr;
}

void AppHVX::Event_Open()
{
    OpenBefore();
    m_vendorHost = makeVendorHost();
    makeFolders();
    // One start time names both logs.
    core::LogSinks sinks = core::LogSinks::Open(LogFolder, platform::now(), core::AppHelper::Name(context().identity));
    Logger = std::make_shared<core::LogToFileAndWindow>(std::move(sinks.Logger));
    LoggerHVXSystem = std::make_shared<core::LogToFileAndWindow>(std::move(sinks.LoggerHVXSystem));
    // The reasons of failures the user is told about in short (a copy's failed tracks) go to
    // the program log, so that an exported log holds them.
    platform::installProgramLog([logger = Logger](const std::string &text) { static_cast<void>(logger->Log(text)); });
    ServerLoggerHVX = makeServerLogger();
    platform::installUsageLog(ServerLoggerHVX);
    SetTheMenuBar();
    // Without a service there is no update to ask about: once the licence is agreed the main
    // road starts at once.
    HelperWindowHVX *first = !core::HVXPrefs::IsEulaAccepted() ? makeEulaPage()
                             : HasService()                    ? makeCheckForUpdatePage()
                                                               : nullptr;
    if (first)
        first->Show(true);
    else
        OpenMainWindow();
    OpenAfter();
}

void AppHVX::makeFolders()
{
    // Everything the program keeps lives in this folder (agreement, logs, copies of device
    // databases): when it cannot be made the user hears it now, once, and not from the first
    // thing that fails to save.
    auto made = core::AppHelper::CreateApplicationData(context().identity);
    if (!made)
        showMessage(QString("The folder for %1's own files could not be made, so nothing can be saved "
                            "(your agreement to the licence, logs): %2")
                        .arg(QString::fromStdString(context().identity.programName),
                             QString::fromStdString(made.error().describe())));
    const platform::FolderItem data = made ? made.value() : core::AppHelper::ApplicationData(context().identity);
    LogFolder = madeChild(data, "Logs");
    BackupFolder = madeChild(data, "Backup");
    TempFolder = data.child("Temp");
    core::FolderItemHelper::DeleteAll(TempFolder);
    TempFolder = madeChild(data, "Temp");
    // Hidden partial files that copies on FAT or exFAT left when the program ended mid-file
    // (killed, crashed, or quit during a read that did not return).
    if (const std::size_t removed =
            platform::UnfinishedFiles::removeLeftovers(core::AppHelper::UnfinishedCopiesFolder(context().identity)))
        qInfo("removed %zu partial files an unfinished copy left", removed);
}

void AppHVX::SetTheMenuBar()
{
    if (!MenuBarHVX)
        return;
    auto *bar = qobject_cast<MenuBar1 *>(MenuBarHVX);
    QMenu *help = bar ? bar->addNamedMenu("HelpMenuHVX", "Help") : MenuBarHVX->addMenu("Help");
    help->setObjectName("HelpMenuHVX");
    const auto add = [help](const char *name, const QString &text) {
        QAction *item = help->addAction(text);
        item->setObjectName(name);
        return item;
    };
    add("ExportLogMenuItemHVX", "Export Log To Desktop");
    add("FeedbackMenuItemHVX", "Submit Feedback")->setEnabled(HasService());
    add("AboutMenuItemHVX", "About " + QString::fromStdString(core::AppHelper::Name(context().identity)))
        ->setMenuRole(QAction::AboutRole);
    connect(MenuBarHVX, &QMenuBar::triggered, this, &AppHVX::menuItemChosen, Qt::UniqueConnection);
    MainWindowHVX &window = MainWindowHVX::instance();
    window.setMenuBar(MenuBarHVX);
    window.setCloseHandler([this] { requestQuit(); });
}

void AppHVX::menuItemChosen(QAction *item)
{
    const QString name = item->objectName();
    if (name == "FileQuit") {
        requestQuit();
        return;
    }
    ui::guard([&] { dispatchMenuItem(name); });
}

bool AppHVX::dispatchMenuItem(const QString &name)
{
    // The binding is by name alone: whatever item bears one of these names reaches its handler.
    if (name == "AboutMenuItemHVX")
        return _AboutMenuItemHVX_Action();
    if (name == "FeedbackMenuItemHVX")
        return _FeedbackMenuItemHVX_Action();
    if (name == "ExportLogMenuItemHVX")
        return _ExportLogMenuItemHVX_Action();
    return false;
}

void AppHVX::requestQuit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    // A copy under way ends now, within a bound, with nothing of its file in hand left behind.
    StopWork();
    CancelClose();
    if (!TempFolder.isNull())
        core::FolderItemHelper::DeleteAll(TempFolder);
    // Before the licence is accepted the user has not agreed to any report, so quitting then
    // neither asks for feedback nor tells the vendor service.
    // Without a service nothing could be sent, so the window is not offered.
    const bool agreed = core::HVXPrefs::IsEulaAccepted();
    if (agreed && HasService() && FeedbackShowAtClose && !core::HVXPrefs::IsFeedbackSubmitted())
        showFeedbackWindow(FeedbackRegularMessage);
    // The window goes at once; the closing report then gets a short time of its own and is
    // dropped after it (ServerLogger::LogMessageSynchronous).
    if (MainWindowHVX::exists() && MainWindowHVX::instance().isVisible()) {
        MainWindowHVX::instance().setCloseHandler({});
        MainWindowHVX::instance().close();
    }
    if (agreed && ServerLoggerHVX)
        ServerLoggerHVX->LogMessageSynchronous("ProgramCloseHVX", "");
    Close();
    quitEventLoop();
}

void AppHVX::finalise()
{
    if (m_finalised)
        return;
    m_finalised = true;
    platform::installUsageLog(nullptr);
    ServerLoggerHVX.reset();
}

void AppHVX::Event_UnhandledException(std::exception_ptr error)
{
    if (!ui::isGuiThread()) {
        // The log entry, the report and the window all belong to the GUI thread.
        ui::post([this, error] { Event_UnhandledException(error); });
        return;
    }
    if (!TempFolder.isNull())
        core::FolderItemHelper::DeleteAll(TempFolder);
    const platform::ExceptionReport report = platform::describeException(error);
    std::vector<std::string> lines{report.typeName + ": " + report.message};
    for (std::string &line : core::StackCleaner::CleanStack(report))
        lines.push_back(std::move(line));
    if (report.stack.empty())
        lines.push_back("No stack is known: the error was not raised by the program's own exceptions.");
    const std::string text = text::join(lines, "\n");
    if (!Logger || !Logger->Log(text))
        std::fprintf(stderr, "%s\n", text.c_str()); // no log file yet, or it cannot be written
    if (ServerLoggerHVX)
        ServerLoggerHVX->LogMessage("UnhandledExceptionHVX", text);
    else
        platform::usageLog().LogMessage("UnhandledExceptionHVX", text);
    // An error that comes back while the window is open (a failing timer runs on inside its
    // modal loop) is logged and reported above, but opens no second window inside the first:
    // they would nest until the stack ran out.
    if (m_errorWindowOpen)
        return;
    m_errorWindowOpen = true;
    struct Reopen {
        bool &open;
        ~Reopen() { open = false; }
    } reopen{m_errorWindowOpen};
    // Logged and reported above; the window asks for words to send, which needs a service.
    if (HasService())
        showFeedbackWindow(FeedbackErrorMessage);
}

bool AppHVX::_AboutMenuItemHVX_Action()
{
    showAboutWindow();
    return true;
}

bool AppHVX::_FeedbackMenuItemHVX_Action()
{
    if (HasService())
        showFeedbackWindow(FeedbackRegularMessage);
    return true;
}

bool AppHVX::_ExportLogMenuItemHVX_Action()
{
    const auto made = LogArchive::exportLogs(LogFolder, platform::desktopFolder(),
                                             core::AppHelper::Name(context().identity), platform::now());
    if (made)
        showMessage(
            QString("The log files were saved on your Desktop as \"%1\".").arg(QString::fromStdString(made->name())));
    else
        showMessage(QString("The log files could not be saved on your Desktop: %1")
                        .arg(QString::fromStdString(made.error().describe())));
    return true;
}

std::string AppHVX::DisplayCompanyUrl() const
{
    return servicegui::VendorHost::displayCompanyUrl(CompanyUrl);
}

QPixmap AppHVX::ReturnProgramIcon(int width, int height) const
{
    return servicegui::VendorHost::scaledProgramIcon(ProgramIcon, width, height);
}

void AppHVX::OpenMainWindow()
{
    Event_OpenMainWindow();
}

std::shared_ptr<const servicegui::VendorHost> AppHVX::makeVendorHost()
{
    // The vendor windows read the settings OpenBefore has just filled and continue on our roads.
    servicegui::VendorHost host = servicegui::defaultHost(context());
    host.CompanyName = CompanyName;
    host.CompanyUrl = CompanyUrl;
    host.CompanyEmail = CompanyEmail;
    host.VersionNumber = VersionNumber;
    host.ProgramYear = ProgramYear;
    host.EulaText = EulaText;
    host.EulaPictureUrl = EulaPictureUrl;
    host.FeedbackPictureUrl = FeedbackPictureUrl;
    host.ProgramIcon = ProgramIcon;
    host.FeedbackPicture = FeedbackPicture;
    host.HasService = HasService();
    host.UpdatePublicKey = context().settings.text("UpdatePublicKey");
    host.OpenMainWindow = [this] { OpenMainWindow(); };
    // Declining the licence takes the same road: before an agreement it asks and sends nothing.
    host.Quit = [this](servicegui::QuitKind) { requestQuit(); };
    host.ClearFeedbackShowAtClose = [this] { FeedbackShowAtClose = false; };
    host.ShowMessage = [this](const QString &text) { showMessage(text); };
    return std::make_shared<const servicegui::VendorHost>(std::move(host));
}

std::shared_ptr<const servicegui::VendorHost> AppHVX::vendorHost() const
{
    // An error before start-up has filled the settings opens its window with the context's
    // settings and the desktop's roads.
    if (!m_vendorHost)
        return std::make_shared<const servicegui::VendorHost>(servicegui::defaultHost(context()));
    return m_vendorHost;
}

void AppHVX::showFeedbackWindow(const std::string &message)
{
    FeedbackWindowHVX window(vendorHost(), MainWindowHVX::exists() ? &MainWindowHVX::instance() : nullptr);
    window.Message = message;
    window.exec();
}

void AppHVX::showAboutWindow()
{
    AboutWindowHVX window(vendorHost(), MainWindowHVX::exists() ? &MainWindowHVX::instance() : nullptr);
    window.exec();
}

void AppHVX::showMessage(const QString &text)
{
    QMessageBox::information(MainWindowHVX::exists() ? &MainWindowHVX::instance() : nullptr,
                             QString::fromStdString(core::AppHelper::Name(context().identity)), text);
}

std::shared_ptr<ServerLogger> AppHVX::makeServerLogger()
{
    return makeHalvestaServerLogger(*this);
}

HelperWindowHVX *AppHVX::makeEulaPage()
{
    return new EulaWindowHVX(vendorHost());
}

HelperWindowHVX *AppHVX::makeCheckForUpdatePage()
{
    return new CheckForUpdateHVX(vendorHost());
}

void AppHVX::quitEventLoop()
{
    QCoreApplication::quit();
}
