/*
 * Shows a progress page while asking for updates, then leaves it once, for either an update offer
 * or the main window. One timer delays the request, one moves the bar and one limits the wait for
 * an answer. Answer, error and time limit all pass through decide(), where the first to arrive
 * settles the outcome.
 */
#include "service/gui/CheckForUpdateHVX.h"

#include "controls/AnchorLayout.h"
#include "controls/LinkLabel.h"
#include "controls/ProgressWheel.h"
#include "core/AppIdentity.h"
#include "core/ProgramVersion.h"
#include "service/gui/UpdateAvailiableWindowHVX.h"
#include "service/gui/VendorHost.h"

#include <QLabel>
#include <QProgressBar>

using namespace servicegui;

CheckForUpdateHVX::CheckForUpdateHVX(std::shared_ptr<const VendorHost> vendorHost)
    : HVUpdate(std::make_unique<service::HalvestaAutomaticUpdate>()), m_host(std::move(vendorHost))
{
    resize(kWidth, kHeight);
    // Every control keeps its place at the top left.
    auto *layout = new controls::AnchorLayout(this, {kWidth, kHeight});
    // Both handlers are set before the request timer starts, so no answer can arrive without one.
    HVUpdate->OnReturnUpdateInformation = [this](service::HalvestaAutomaticUpdate &,
                                                 const service::UpdateInformation &information) {
        HVUpdate_ReturnUpdateInformation(information);
    };
    // The details are dropped because every failure has the same result: the program opens as
    // usual.
    HVUpdate->OnError = [this](const std::string &, std::int32_t, const std::string &) { HVUpdate_Error(); };

    Canvas2 = new QLabel;
    layout->add(Canvas2, {20, 14, 64, 64}, controls::kLockTopLeft);
    Canvas2->setPixmap(host().ReturnProgramIcon(64, 64));
    StaticText1 = controls::plainLabel(QStringLiteral("Checking For Updates"), nullptr);
    layout->add(StaticText1, {117, 20, 219, 20}, controls::kLockTopLeft);
    ProgressBar1 = new QProgressBar;
    layout->add(ProgressBar1, {96, 52, 240, 20}, controls::kLockTopLeft);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressWheel1 = new controls::ProgressWheel;
    layout->add(ProgressWheel1, {96, 22, 16, 16}, controls::kLockTopLeft);

    const UpdateTuning &tuning = host().tuning;
    tmrCheckForUpdate.setSingleShot(true);
    tmrCheckForUpdate.setInterval(tuning.requestDelay);
    connect(&tmrCheckForUpdate, &QTimer::timeout, this, [this] { tmrCheckForUpdate_Action(); });
    tmrProgressBar.setInterval(tuning.progressTick);
    connect(&tmrProgressBar, &QTimer::timeout, this, [this] { tmrProgressBar_Action(); });
    tmrAnswerLimit.setSingleShot(true);
    tmrAnswerLimit.setInterval(tuning.answerLimit);
    // Running out of time is treated just like an error.
    connect(&tmrAnswerLimit, &QTimer::timeout, this, [this] { goOn(); });
    tmrCheckForUpdate.start();
    tmrProgressBar.start();
}

CheckForUpdateHVX::~CheckForUpdateHVX() = default;

// The bar follows the clock, not the request: each tick adds 250, capped at kProgressFull, where
// the timer stops itself.
void CheckForUpdateHVX::tmrProgressBar_Action()
{
    ProgressBar1->setMaximum(kProgressFull);
    ProgressBar1->setValue(std::min(kProgressFull, ProgressBar1->value() + 250));
    if (ProgressBar1->value() >= kProgressFull)
        tmrProgressBar.stop();
}

void CheckForUpdateHVX::placeInSight(bool inSight)
{
    HelperWindowHVX::placeInSight(inSight);
    // Covered by the next page for the rest of the run: nothing here needs to move any more.
    if (!inSight) {
        // The request and answer timers are left alone here; decide() stops those.
        tmrProgressBar.stop();
        ProgressWheel1->hide();
    }
}

void CheckForUpdateHVX::tmrCheckForUpdate_Action()
{
    // Started before the request, so that an outcome arriving during the call itself can still
    // stop it.
    tmrAnswerLimit.start();
    HVUpdate->ReturnUpdateInformation();
}

// Gives true to the first caller only. Whoever gets false must do nothing more, or a second window
// would open.
bool CheckForUpdateHVX::decide()
{
    if (m_decided)
        return false;
    m_decided = true;
    tmrAnswerLimit.stop();
    tmrCheckForUpdate.stop();
    return true;
}

void CheckForUpdateHVX::goOn()
{
    if (decide())
        host().OpenMainWindow();
}

void CheckForUpdateHVX::HVUpdate_Error()
{
    goOn();
}

void CheckForUpdateHVX::HVUpdate_ReturnUpdateInformation(const service::UpdateInformation &info)
{
    // Offering the running version (or an older one) again would send the user round in
    // circles, forced updates worst of all. The service names versions the way the program
    // names its own ("10.2 Release 2", "10.2b2") or in the dotted form ("10.2.0.2").
    const core::ProgramVersion running =
        core::ProgramVersion::parse(host().VersionNumber).value_or(core::AppIdentity{}.version);
    auto newer = [&](const std::string &version) { return core::isNewerVersion(version, running); };
    // Free goes before paid, but only if it is newer. Running 10.2 with free 10.2 and paid 11.0
    // makes free false and paid true, so the paid one is offered.
    const bool free = info.freeUpdateAvailable && newer(info.freeVersion);
    const bool paid = !free && info.paidUpdateAvailable && newer(info.paidVersion);
    if (!free && !paid)
        return goOn();
    // An answer after the time limit ends here, as the main window has already been opened.
    if (!decide())
        return;
    auto *offer = free ? new UpdateAvailiableWindowHVX(m_host, true, info.freeVersion, info.freeDescription,
                                                       info.freeDownloadUrl, info.freeForceUpdate)
                       : new UpdateAvailiableWindowHVX(m_host, false, info.paidVersion, info.paidDescription,
                                                       info.paidDownloadUrl, info.paidForceUpdate);
    offer->Show(true);
}
