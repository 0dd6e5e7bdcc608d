#pragma once
// What the vendor windows and pages read of the application object and ask of it: the settings
// they show, the roads they continue on (main window, quit), and the ways they reach the user
// and the system (message box, web address, opening a file). The application builds one from its
// context at start-up and hands it to each vendor window it opens; a window opening another hands
// its own on. Tests build their own with recording callbacks and short timers. GUI thread only.

#include <QList>
#include <QPixmap>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace core {
struct AppContext;
}

namespace servicegui {

// How the program leaves when a vendor page asks it to.
enum class QuitKind {
    Normal,          // the ordinary quit road (feedback window, closing report)
    LicenceDeclined, // "Disagree": nothing is sent and nothing is asked
};

// Timer lengths and limits of the update pages. Tests shorten them.
struct UpdateTuning {
    std::chrono::milliseconds requestDelay{2000}; // check page: before the request goes out
    std::chrono::milliseconds progressTick{250};  // check page: progress bar step
    // An answer that has not arrived this long after the request counts as no update, so the
    // start-up road never waits on a silent service.
    std::chrono::milliseconds answerLimit{20000};
    std::chrono::milliseconds downloadDelay{250}; // download page: before the GET
    // Nothing received for this long ends the download as failed.
    std::chrono::milliseconds downloadNoProgress{60000};
    // Installers are tens of MiB; anything beyond this is not an installer of ours.
    std::int64_t maxInstallerBytes = 500LL * 1024 * 1024;
    // Certificates trusted besides the system's (a test server's own).
    QList<QSslCertificate> extraCaCertificates;
};

struct VendorHost {
    // Settings of the application object.
    std::string CompanyName;
    std::string CompanyUrl;
    std::string CompanyEmail;
    // "10.2 Release 1": shown as the running version; offered updates are compared with it.
    std::string VersionNumber;
    std::string ProgramYear;
    std::string EulaText;
    std::string EulaPictureUrl;
    std::string FeedbackPictureUrl;
    // A service address is set: with none there is nothing to ask and nothing to send, so there
    // is no update check and no feedback window.
    bool HasService = false;
    QPixmap ProgramIcon;     // null: no icon
    QPixmap FeedbackPicture; // null: no picture
    // The public key installers are signed with: 32 bytes, base64 (setting UpdatePublicKey).
    std::string UpdatePublicKey;
    UpdateTuning tuning;

    // The first page of the main road (device selection or incompatibility).
    std::function<void()> OpenMainWindow;
    std::function<void(QuitKind)> Quit;
    // So that the quit after a downloaded update shows no feedback window.
    std::function<void()> ClearFeedbackShowAtClose;
    // A modal message with one OK button; returns when dismissed.
    std::function<void(const QString &text)> ShowMessage;
    // Opens a web address in the user's browser.
    std::function<void(const QString &address)> OpenAddress;
    // Opens a file with the application the desktop assigns to it; false when that could not
    // be started.
    std::function<bool(const std::filesystem::path &file)> OpenFile;
    // The folder downloaded installers go to (the data folder's "Updates").
    std::function<std::filesystem::path()> UpdatesFolder;

    std::string DisplayCompanyUrl() const { return displayCompanyUrl(CompanyUrl); }
    QPixmap ReturnProgramIcon(int width, int height) const { return scaledProgramIcon(ProgramIcon, width, height); }

    // The company address without its first "http://www." (any letter case); the licence text
    // shows it.
    static std::string displayCompanyUrl(std::string url);
    // The icon scaled to width × height without smoothing; null without an icon.
    static QPixmap scaledProgramIcon(const QPixmap &icon, int width, int height);
};

// A host with the settings and identity of context, the desktop's message box, browser and file
// opener, and no-op roads. The application replaces the roads.
VendorHost defaultHost(const core::AppContext &context);

// Runs "xdg-open <file>" with an argument list (no shell); false when it could not start.
bool openWithDesktop(const std::filesystem::path &file);

} // namespace servicegui
