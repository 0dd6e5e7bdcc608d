/*
 * Presents an offered update and lets the user take it or put it off. The constructor fills the
 * whole page from its arguments and the host, and nothing is loaded or refreshed later. The
 * address and the forced flag are kept only to be handed to the download page when "Download
 * Update" is pressed. Putting the update off leads straight to the main window, a choice that is
 * not available for a forced update.
 */
#include "service/gui/UpdateAvailiableWindowHVX.h"

#include "controls/AnchorLayout.h"
#include "controls/FocusMark.h"
#include "controls/LinkLabel.h"
#include "controls/PushButtonCrossPlatform.h"
#include "core/AppHelper.h"
#include "service/gui/DownloadUpdateWindowHVX.h"
#include "service/gui/VendorHost.h"
#include "service/gui/VendorText.h"

#include <QLabel>
#include <QPlainTextEdit>

using namespace servicegui;

// The free flag, the version and the description serve the display alone and are not stored.
UpdateAvailiableWindowHVX::UpdateAvailiableWindowHVX(std::shared_ptr<const VendorHost> vendorHost, bool isFreeUpdate,
                                                     const std::string &version, const std::string &description,
                                                     std::string downloadUrl, bool forceUpdate)
    : m_host(std::move(vendorHost))
{
    resize(kWidth, kHeight);
    using controls::Lock;
    // Locked to both sides, the text lines can follow the width of the page while keeping their
    // distance from the top.
    const controls::Locks acrossTheTop = Lock::Left | Lock::Top | Lock::Right;
    auto *layout = new controls::AnchorLayout(this, {kWidth, kHeight});

    Canvas2 = new QLabel;
    layout->add(Canvas2, {20, 14, 64, 64}, controls::kLockTopLeft);
    Canvas2->setPixmap(host().ReturnProgramIcon(64, 64));
    txtNewVersion = controls::plainLabel({}, nullptr);
    layout->add(txtNewVersion, {96, 41, 477, 20}, acrossTheTop);
    btnDownload = new PushButtonCrossPlatform(QStringLiteral("Download Update"));
    layout->add(btnDownload, {430, 365, 143, 26}, Lock::Right | Lock::Bottom);
    btnSkip = new PushButtonCrossPlatform(QStringLiteral("Remind Me Later"));
    layout->add(btnSkip, {96, 365, 144, 26}, Lock::Left | Lock::Bottom);
    for (auto *button : {btnDownload, btnSkip}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownload_Action(); });
    connect(btnSkip, &QPushButton::clicked, this, [this] { btnSkip_Action(); });
    txtDescription = new QPlainTextEdit;
    // The release notes are the one part locked on all sides, so they take up the extra room when
    // the page grows.
    layout->add(txtDescription, {96, 158, 477, 195}, controls::kLockAll);
    txtDescription->setReadOnly(true);
    controls::ShowFocusMark(txtDescription);
    txtDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StaticText4 = controls::plainLabel(QStringLiteral("Release notes:"), nullptr);
    layout->add(StaticText4, {96, 138, 477, 20}, acrossTheTop);
    // The marks between # signs are placeholders; this one and the one in the headline are
    // replaced further down, before the page is shown.
    txtFreeOrPaid = controls::plainLabel(QStringLiteral("This is a #FreeOrPaid# update."), nullptr);
    layout->add(txtFreeOrPaid, {96, 96, 477, 20}, acrossTheTop);
    txtHeadline = controls::plainLabel(QStringLiteral("A new version of #Program# is available!"), nullptr);
    layout->add(txtHeadline, {96, 14, 477, 20}, acrossTheTop);
    QFont bold = txtHeadline->font();
    bold.setBold(true);
    txtHeadline->setFont(bold);
    txtCurrentVersion = controls::plainLabel({}, nullptr);
    layout->add(txtCurrentVersion, {96, 68, 477, 20}, acrossTheTop);

    mDownloadUrl = std::move(downloadUrl);
    mForceUpdate = forceUpdate;
    // With the button hidden, the download is the only way on that this page offers.
    if (forceUpdate)
        btnSkip->setVisible(false);
    txtHeadline->setText(replaceFirst(txtHeadline->text(), QStringLiteral("#Program#"), qs(core::AppHelper::Name())));
    // The service's texts are shown as they are: plain labels, a plain text area.
    txtNewVersion->setText(QStringLiteral("Version ") + qs(version));
    txtCurrentVersion->setText(QStringLiteral("You have version ") + qs(host().VersionNumber));
    txtDescription->setPlainText(qs(description));
    // For a free update the line reads "This is a free update.", otherwise "This is a paid
    // update."
    txtFreeOrPaid->setText(replaceFirst(txtFreeOrPaid->text(), QStringLiteral("#FreeOrPaid#"),
                                        isFreeUpdate ? QStringLiteral("free") : QStringLiteral("paid")));
}

void UpdateAvailiableWindowHVX::btnDownload_Action()
{
    // The host and the address are passed as copies, so the user can come back from the download
    // page and start it again from here.
    auto *page = new DownloadUpdateWindowHVX(m_host, mDownloadUrl, mForceUpdate);
    page->Show(true);
}

void UpdateAvailiableWindowHVX::btnSkip_Action()
{
    // The choice is not recorded here, so this page does nothing to keep the same version from
    // being offered again.
    host().OpenMainWindow();
}
