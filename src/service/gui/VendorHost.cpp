#include "service/gui/VendorHost.h"

#include "core/AppHelper.h"
#include "platform/Settings.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <memory>

namespace servicegui {

namespace {

std::unique_ptr<VendorHost> &installed()
{
    static std::unique_ptr<VendorHost> h;
    return h;
}

} // namespace

std::string VendorHost::DisplayCompanyUrl() const
{
    static const QRegularExpression prefix(QStringLiteral("[a-z][a-z0-9+.-]*://www\\."),
                                           QRegularExpression::CaseInsensitiveOption);
    QString url = QString::fromStdString(CompanyUrl);
    const auto match = prefix.match(url);
    if (match.hasMatch())
        url.remove(match.capturedStart(), match.capturedLength());
    return url.toStdString();
}

QPixmap VendorHost::ReturnProgramIcon(int width, int height) const
{
    if (ProgramIcon.isNull())
        return {};
    return ProgramIcon.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool openWithDesktop(const std::filesystem::path &file)
{
    // The path is one argument of its own: no shell sees it, so no character in it means more.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(file.string())});
}

VendorHost defaultHost()
{
    const auto &settings = platform::Settings::instance();
    VendorHost h;
    h.CompanyName = settings.text("CompanyName");
    h.CompanyUrl = settings.text("CompanyUrl");
    h.CompanyEmail = settings.text("CompanyEmail");
    const core::AppIdentity identity = core::currentAppIdentity();
    h.VersionNumber = identity.versionNumber;
    h.RunningVersion = std::to_string(identity.majorVersion) + "." + std::to_string(identity.minorVersion) + "." +
                       std::to_string(identity.bugVersion) + "." + std::to_string(identity.nonReleaseVersion);
    h.ProgramYear = "2011";
    h.EulaPictureUrl = h.CompanyUrl;
    h.FeedbackPictureUrl = h.CompanyUrl;
    h.UpdatePublicKey = settings.text("UpdatePublicKey");
    h.OpenMainWindow = [] {};
    h.Quit = [](QuitKind) {};
    h.ClearFeedbackShowAtClose = [] {};
    h.ShowMessage = [](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(core::AppHelper::Name()), text,
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    h.OpenAddress = [](const QString &address) { QDesktopServices::openUrl(QUrl(address)); };
    h.OpenFile = openWithDesktop;
    h.UpdatesFolder = [] { return core::AppHelper::ApplicationData().path() / "Updates"; };
    return h;
}

const VendorHost &host()
{
    auto &h = installed();
    if (!h)
        h = std::make_unique<VendorHost>(defaultHost());
    return *h;
}

void installHost(VendorHost h)
{
    installed() = std::make_unique<VendorHost>(std::move(h));
}

} // namespace servicegui
