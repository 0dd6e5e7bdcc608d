/*
 * Supplies the default settings and system actions that vendor windows work with, plus two small
 * helpers for showing the company address and the program icon. The factory copies what it needs
 * out of the context, and its callbacks hold copies too, so the host it returns does not refer
 * back to the context.
 */
#include "service/gui/VendorHost.h"

#include "core/AppContext.h"
#include "core/AppHelper.h"
#include "platform/Text.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace servicegui {

// Cuts the first match wherever it stands in the text, not just at the start; an address beginning
// with https has no match and comes back whole.
std::string VendorHost::displayCompanyUrl(std::string url)
{
    static const std::string prefix = "http://www.";
    const std::size_t at = text::findIgnoreCase(url, prefix);
    if (at != std::string::npos)
        url.erase(at, prefix.size());
    return url;
}

// The result fills width × height exactly, so a 64 × 32 icon asked for at 32 × 32 is squeezed
// sideways.
QPixmap VendorHost::scaledProgramIcon(const QPixmap &icon, int width, int height)
{
    if (icon.isNull())
        return {};
    return icon.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool openWithDesktop(const std::filesystem::path &file)
{
    // The path is one argument of its own: no shell sees it, so no character in it means more.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(file.string())});
}

VendorHost defaultHost(const core::AppContext &context)
{
    const platform::Settings &settings = context.settings;
    const core::AppIdentity &identity = context.identity;
    VendorHost h;
    h.CompanyName = identity.companyName;
    h.CompanyUrl = settings.text("CompanyUrl");
    h.CompanyEmail = settings.text("CompanyEmail");
    h.VersionNumber = identity.versionNumber;
    h.ProgramYear = identity.programYear;
    h.HasService = !settings.text("ServerUrl").empty();
    h.EulaPictureUrl = h.CompanyUrl;
    h.FeedbackPictureUrl = h.CompanyUrl;
    h.UpdatePublicKey = settings.text("UpdatePublicKey");
    // The roads get empty lambdas because calling an empty std::function throws.
    h.OpenMainWindow = [] {};
    h.Quit = [](QuitKind) {};
    h.ClearFeedbackShowAtClose = [] {};
    h.ShowMessage = [name = core::AppHelper::Name(identity)](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(name), text, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    h.OpenAddress = [](const QString &address) { QDesktopServices::openUrl(QUrl(address)); };
    h.OpenFile = openWithDesktop;
    // The path is worked out at each call from the captured identity.
    h.UpdatesFolder = [identity] { return core::AppHelper::ApplicationData(identity).path() / "Updates"; };
    return h;
}

} // namespace servicegui
