#include "app/App.h"

#include "app/MenuBar1.h"
#include "app/ProgramIcon.h"
#include "copy/gui/ExporterForm.h"
#include "core/AppHelper.h"
#include "device/DeviceDetection.h"
#include "device/iPhoneConnectionListener.h"
#include "itunes/ScriptHost.h"
#include "itunes/iTunesClass.h"
#include "itunes_host/StandInHost.h"
#include "mobiledevice/MobileDevice.h"
#include "pages/winNotCompatible.h"
#include "pages/winSelectIDevice.h"
#include "platform/Ui.h"
#include "platform/UsageLog.h"

App::App(core::AppContext context) : AppHVX(std::move(context)) {}

App::~App()
{
    mobiledevice::SetNotAvailablePresenter(nullptr);
}

App *appInstance()
{
    return qobject_cast<App *>(theApp());
}

void App::OpenBefore()
{
    const platform::Settings &settings = context().settings;
    const core::AppIdentity &identity = context().identity;
    ServerLoggingOnHVX = settings.flag("ServerLoggingOnHVX");
    CompanyName = identity.companyName;
    CompanyEmail = settings.text("CompanyEmail");
    CompanyUrl = settings.text("CompanyUrl");
    CompanyKey = settings.text("CompanyKey");
    ServerUrl = settings.text("ServerUrl");
    ProgramID = identity.programId;
    VersionNumber = identity.versionNumber;
    ProgramIcon = ProgramIcon::picture();
    ProgramYear = identity.programYear;
    MenuBarHVX = &MenuBar1::instance();
    EulaPicture = ProgramIcon;
    EulaPictureUrl = CompanyUrl;
    FeedbackAlwaysShow = true;
    FeedbackShowAtClose = true;
    FeedbackPicture = ProgramIcon;
    FeedbackPictureUrl = CompanyUrl;
    FeedbackErrorMessage = "An unexpected error has occurred.  Please enter your email address and a description of "
                           "what exactly happened before this error occurred.";
    m_iTunesVersion = readiTunesVersion();
    // The handheld layer serves what the settings name: a backend and the notice's address.
    mobiledevice::Configure(mobiledevice::Options::fromSettings(settings));
    // Handhelds that cannot be served (no usbmuxd, say) are told once per run; the program goes on
    // with mounted iPods.
    mobiledevice::SetNotAvailablePresenter([this](const std::string &message) {
        ui::post(this, [this, message] { showMessage(QString::fromStdString(message)); });
    });
}

void App::StopWork()
{
    ExporterForm::StopAllRuns(kQuitWait);
}

void App::Close()
{
    iPhoneConnectionListener::Shutdown();
    m_devices.reset();
}

std::string App::readiTunesVersion()
{
    // iTunes itself does not exist here: the stand-in answers the handler library and keeps
    // the library file that the reader below finds.
    itunes::installScriptHost(std::make_shared<itunes_host::StandInHost>());

    auto library = itunes::iTunesClass::open(true, false, false);
    if (!library) {
        // No library, or one nobody can read, leaves the import road to deal with it; copying
        // to disk needs no library, so the version gate lets the user on.
        if (library.error().code != platform::Error::Code::NotFound)
            qWarning("iTunes library unreadable: %s", library.error().describe().c_str());
        iTunes.reset();
        return {};
    }
    iTunes = std::move(library).value();
    return iTunes->ApplicationVersion;
}

App::FirstPage App::firstPageFor(const std::string &version)
{
    return core::AppHelper::IsVersion1LessThanOrEqual(version, kSupportediTunesVersion) ? FirstPage::SelectDevice
                                                                                        : FirstPage::NotCompatible;
}

void App::Event_OpenMainWindow()
{
    const std::string version = iTunesVersion();
    HelperWindowHVX *page = firstPageFor(version) == FirstPage::SelectDevice
                                ? makeSelectDevicePage()
                                : makeNotCompatiblePage("iTunes", kSupportediTunesVersion, version);
    page->Show(true);
}

pages::PageSettings App::pageSettings() const
{
    if (!m_devices)
        m_devices = std::make_shared<DeviceDetection>(context().volumeSources);
    return {CompanyUrl, DisplayCompanyUrl(), m_devices, context().settings.text("MasterPlaylistLabel")};
}

HelperWindowHVX *App::makeSelectDevicePage()
{
    return new winSelectIDevice(pageSettings());
}

HelperWindowHVX *App::makeNotCompatiblePage(const std::string &subject, const std::string &expected,
                                            const std::string &found)
{
    return new winNotCompatible(subject, expected, found, pageSettings());
}
