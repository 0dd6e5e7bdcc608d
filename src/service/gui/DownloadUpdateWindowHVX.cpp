/*
 * Builds the download page and drives one installer download at a time, from the offered address
 * to the opened file. The single-shot Timer1 leads to Timer1_Action, which creates and starts the
 * UpdateDownload; that object reports back through the progress and done callbacks. On success the
 * user is told, the file is opened and the program quits, in that order. Failures show a message
 * and go through offerRetry, which has an effect for a forced update only. The flag m_retryOffered
 * decides what both buttons mean, so it has to change together with their labels.
 */
#include "service/gui/DownloadUpdateWindowHVX.h"

#include "controls/AnchorLayout.h"
#include "controls/LinkLabel.h"
#include "controls/PushButtonCrossPlatform.h"
#include "core/AppHelper.h"
#include "service/gui/VendorHost.h"
#include "service/gui/VendorText.h"

#include <QLabel>
#include <QProgressBar>

using namespace servicegui;
using vendorupdate::DownloadOutcome;

DownloadUpdateWindowHVX::DownloadUpdateWindowHVX(std::shared_ptr<const servicegui::VendorHost> vendorHost,
                                                 std::string downloadUrl, bool forceUpdate)
    : mDownloadUrl(std::move(downloadUrl)), mForceUpdate(forceUpdate), m_host(std::move(vendorHost))
{
    // The countdown is started at the end of this constructor, so the delay runs from construction
    // and not from the moment the page is shown.
    resize(kWidth, kHeight);
    // Every control keeps its place at the top left.
    auto *layout = new controls::AnchorLayout(this, {kWidth, kHeight});

    Canvas3 = new QLabel;
    layout->add(Canvas3, {20, 14, 64, 64}, controls::kLockTopLeft);
    Canvas3->setPixmap(host().ReturnProgramIcon(64, 64));

    StaticText1 = controls::plainLabel(QStringLiteral("Downloading Update"), nullptr);
    layout->add(StaticText1, {96, 20, 240, 20}, controls::kLockTopLeft);

    ProgressBar1 = new QProgressBar;
    layout->add(ProgressBar1, {96, 52, 240, 20}, controls::kLockTopLeft);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    PushButton1 = new PushButtonCrossPlatform(QStringLiteral("Cancel"));
    layout->add(PushButton1, {256, 100, 80, 22}, controls::kLockTopLeft);
    btnBack = new PushButtonCrossPlatform(QStringLiteral("Back"));
    layout->add(btnBack, {20, 100, 80, 22}, controls::kLockTopLeft);
    // A forced update starts without a way back to the offer page; offerRetry brings this button
    // in later as "Quit".
    btnBack->setVisible(!mForceUpdate);
    for (auto *button : {PushButton1, btnBack}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBack_Action(); });

    Timer1.setSingleShot(true);
    Timer1.setInterval(host().tuning.downloadDelay);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
    Timer1.start();
}

DownloadUpdateWindowHVX::~DownloadUpdateWindowHVX() = default;

void DownloadUpdateWindowHVX::Timer1_Action()
{
    const VendorHost &app = host();
    vendorupdate::DownloadParams params;
    // The address is copied rather than moved, because a retry comes through here again and still
    // needs it.
    params.address = mDownloadUrl;
    params.folder = app.UpdatesFolder();
    params.publicKey = app.UpdatePublicKey;
    params.maxBytes = app.tuning.maxInstallerBytes;
    params.noProgress = app.tuning.downloadNoProgress;
    params.extraCaCertificates = app.tuning.extraCaCertificates;
    // On a retry this assignment destroys the previous download before start() runs on the new
    // one. The callbacks hold a bare this, and the page owns the download they belong to.
    m_download = std::make_unique<vendorupdate::UpdateDownload>(
        std::move(params),
        [this](std::int64_t received, std::int64_t total) { DownloadSocket_ReceiveProgress(received, total); },
        [this](const DownloadOutcome &outcome) { DownloadSocket_Done(outcome); });
    m_download->start();
}

void DownloadUpdateWindowHVX::DownloadSocket_ReceiveProgress(std::int64_t received, std::int64_t total)
{
    if (total <= 0) {
        // No size announced: a busy bar rather than one that never fills.
        ProgressBar1->setRange(0, 0);
        return;
    }
    // The bar counts in KiB so that installers beyond 2 GiB of int range still fit.
    ProgressBar1->setRange(0, static_cast<int>(total / 1024 + 1));
    // With a total of 10,485,760 bytes the range is 0 to 10241 and the last value 10240, so the
    // bar is filled by DownloadSocket_Done only. The extra 1 in the range matters for a total
    // below 1024 bytes: 0 to 0 would turn the bar into a busy one.
    ProgressBar1->setValue(static_cast<int>(received / 1024));
}

void DownloadUpdateWindowHVX::showError()
{
    host().ShowMessage(QStringLiteral("Error downloading update.  Please try again or contact ") +
                       qs(host().CompanyEmail));
}

void DownloadUpdateWindowHVX::DownloadSocket_Done(const DownloadOutcome &outcome)
{
    // A stopped download gets no message here, since PushButton1_Action sets the label and the
    // buttons for that case itself.
    if (outcome.kind == DownloadOutcome::Kind::Stopped)
        return;
    // Progress may have left the bar counting in KiB or busy, so the range goes back to 100 before
    // 0 or 100 is set as empty or full.
    ProgressBar1->setRange(0, 100);
    if (outcome.addressRefused) {
        // Nothing was fetched, so the bar stays empty; the line says why.
        ProgressBar1->setValue(0);
        StaticText1->setText(QStringLiteral("Update refused: not an HTTPS address"));
        showError();
        offerRetry();
        return;
    }
    ProgressBar1->setValue(100);
    if (outcome.kind == DownloadOutcome::Kind::Failed) {
        showError();
        offerRetry();
        return;
    }
    const VendorHost &app = host();
    app.ShowMessage(qs(core::AppHelper::Name()) +
                    QStringLiteral(" will now close and the installer for the new version will be "
                                   "automatically launched."));
    // The notice comes before the launch, so the user has read it by the time the installer opens.
    // If the file cannot be opened, the program keeps running and the page treats it like a failed
    // download.
    if (!app.OpenFile(outcome.file)) {
        showError();
        offerRetry();
        return;
    }
    // This has to come before Quit to have a bearing on the shutdown that follows.
    app.ClearFeedbackShowAtClose();
    app.Quit(QuitKind::Normal);
}

void DownloadUpdateWindowHVX::offerRetry()
{
    // A forced update leaves no way on but the update itself: try again, or leave.
    if (!mForceUpdate)
        return;
    m_retryOffered = true;
    PushButton1->setText(QStringLiteral("Retry"));
    btnBack->setText(QStringLiteral("Quit"));
    btnBack->setVisible(true);
}

void DownloadUpdateWindowHVX::PushButton1_Action()
{
    if (m_retryOffered) {
        // The page is put back to its starting look before the new attempt. Hiding btnBack is
        // right here because a retry is offered for forced updates only. Timer1_Action is called
        // directly, so a retry does not wait for the delay again.
        m_retryOffered = false;
        PushButton1->setText(QStringLiteral("Cancel"));
        btnBack->setText(QStringLiteral("Back"));
        btnBack->setVisible(false);
        StaticText1->setText(QStringLiteral("Downloading Update"));
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(0);
        Timer1_Action();
        return;
    }
    // A cancel during the initial delay finds no download yet; stopping the timer is then what
    // keeps one from starting.
    Timer1.stop();
    if (m_download)
        m_download->stop();
    StaticText1->setText(QStringLiteral("Update Stopped"));
    offerRetry();
}

void DownloadUpdateWindowHVX::btnBack_Action()
{
    if (m_retryOffered) {
        host().Quit(QuitKind::Normal);
        return;
    }
    // The timer is stopped first, so a page left during the delay does not begin a download while
    // it closes.
    Timer1.stop();
    m_download.reset(); // removes a partial file
    Close();
}
