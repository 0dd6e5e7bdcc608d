#pragma once
// The application object's program-independent half: the per-version data folder with "Logs",
// "Backup" and "Temp", the two log sinks, the usage logger, the Help menu and its actions, the
// first page, and the three roads: start-up (Event_Open), quit (requestQuit) and unhandled
// error (Event_UnhandledException). The program's own half, App, fills the settings in
// OpenBefore and opens its first own page in OpenMainWindow. One instance per process, made by
// the process entry; reached through theApp(). GUI thread, except that an unhandled error may
// be reported from any thread (it is carried over to the GUI thread).

#include "core/AppContext.h"
#include "platform/FolderItem.h"

#include <QObject>
#include <QPixmap>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <string>

class HelperWindowHVX;
class QAction;
class QMenuBar;
class ServerLogger;
namespace core {
class LogToFileAndWindow;
}
namespace servicegui {
struct VendorHost;
}

class AppHVX : public QObject {
    Q_OBJECT
public:
    explicit AppHVX(core::AppContext context);
    ~AppHVX() override;

    // The identity and settings read once at start.
    const core::AppContext &context() const { return m_context; }

    // Settings, filled by the subclass in OpenBefore.
    std::shared_ptr<core::LogToFileAndWindow> Logger; // the program log
    platform::FolderItem LogFolder;
    platform::FolderItem BackupFolder;
    QMenuBar *MenuBarHVX = nullptr;
    bool FeedbackShowAtClose = false;
    std::string CompanyEmail, CompanyKey, CompanyName, CompanyUrl, ProgramID, ProgramYear;
    std::string EulaPictureUrl;
    QPixmap EulaPicture, ProgramIcon, FeedbackPicture;
    std::string FeedbackPictureUrl, FeedbackErrorMessage;
    bool FeedbackAlwaysShow = false;
    std::string FeedbackRegularMessage, ServerUrl;
    std::shared_ptr<core::LogToFileAndWindow> LoggerHVXSystem;
    std::string XMLRPCVersion, EulaText, VersionNumber, ProgramEncryptionSeed;
    std::shared_ptr<ServerLogger> ServerLoggerHVX;
    bool ServerLoggingOnHVX = true;
    platform::FolderItem TempFolder;

    // The start-up road.
    void Event_Open();
    // The quit road, then the end of the event loop; runs once, whatever asks for it (the quit
    // item, Ctrl+Q, closing the main window, popping its last page).
    void requestQuit();
    bool isQuitting() const { return m_quitting; }
    // The unhandled-error road: log, report, feedback window; the program goes on.
    void Event_UnhandledException(std::exception_ptr error);
    // Releases what the process keeps until its end; once, after the quit road.
    void finalise();

    // A menu item's choice by its name; false when no handler is bound to the name.
    bool dispatchMenuItem(const QString &name);
    virtual bool _AboutMenuItemHVX_Action();
    virtual bool _FeedbackMenuItemHVX_Action();
    virtual bool _ExportLogMenuItemHVX_Action();

    // A service address is configured: without one nothing is sent, so there is no update
    // check and no feedback window. Known from the start, before OpenBefore fills ServerUrl.
    bool HasService() const { return !m_context.settings.text("ServerUrl").empty(); }

    std::string DisplayCompanyUrl() const;
    QPixmap ReturnProgramIcon(int width, int height) const;
    void OpenMainWindow();

protected:
    // Hooks for the program's own half.
    virtual void OpenBefore() {}
    virtual void OpenAfter() {}
    virtual void Event_OpenMainWindow() {}
    // First on the quit road: ends the work under way (a copy) before anything else goes.
    virtual void StopWork() {}
    virtual void CancelClose() {}
    virtual void Close() {}

    // The windows and pages of other parts, and the ways the program talks to the user; tests
    // replace them.
    virtual void showFeedbackWindow(const std::string &message);
    virtual void showAboutWindow();
    virtual void showMessage(const QString &text);
    virtual std::shared_ptr<ServerLogger> makeServerLogger();
    virtual HelperWindowHVX *makeEulaPage();
    virtual HelperWindowHVX *makeCheckForUpdatePage();
    // Ends the event loop.
    virtual void quitEventLoop();

private:
    std::shared_ptr<const servicegui::VendorHost> makeVendorHost();
    // The host handed to the vendor windows: made at start-up, after the settings are filled.
    std::shared_ptr<const servicegui::VendorHost> vendorHost() const;
    void SetTheMenuBar();
    void makeFolders();
    void menuItemChosen(QAction *item);

    const core::AppContext m_context;
    bool m_quitting = false;
    bool m_finalised = false;
    bool m_errorWindowOpen = false;
    std::shared_ptr<const servicegui::VendorHost> m_vendorHost;
};

// The one application object, or null before the process entry has made it.
AppHVX *theApp();
