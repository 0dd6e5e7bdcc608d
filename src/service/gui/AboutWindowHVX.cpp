/*
 * Builds a small fixed-size dialog, first with placeholder texts, then filled from the host's
 * settings before the constructor ends. An icon, if there is one, is centred at the top and makes
 * the window taller by its own height. Both links hand their address to the host to open.
 */
#include "service/gui/AboutWindowHVX.h"

#include "controls/AnchorLayout.h"
#include "controls/LinkLabel.h"
#include "core/AppHelper.h"
#include "service/gui/VendorHost.h"
#include "service/gui/VendorText.h"

using namespace servicegui;

// The dialog shares ownership of the host, so references from host() stay valid as long as the
// dialog does.
AboutWindowHVX::AboutWindowHVX(std::shared_ptr<const VendorHost> vendorHost, QWidget *parent)
    : QDialog(parent), m_host(std::move(vendorHost))
{
    // CustomizeWindowHint turns off the default title bar buttons, leaving just those named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(kWidth, kHeight);
    using controls::Lock;
    using controls::plainLabel;
    // The labels keep their distance to the bottom edge, so they move down when the icon makes
    // the window taller.
    m_layout = new controls::AnchorLayout(this, {kWidth, kHeight});

    txtProgramName = plainLabel({}, nullptr);
    m_layout->add(txtProgramName, {0, 14, kWidth, 22}, Lock::Bottom);
    QFont bold = txtProgramName->font();
    bold.setBold(true);
    txtProgramName->setFont(bold);
    txtProgramName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    txtLink = new controls::LinkLabel;
    // The marks between # signs are replaced in Event_Open, which reads the text back from the
    // label.
    txtLink->setText(QStringLiteral("#Company#"));
    m_layout->add(txtLink, {0, 119, kWidth, 21}, Lock::Bottom);
    txtLink->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    txtLink->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    txtLink->setUnderlineOnHover(true);

    txtVersion = plainLabel({}, nullptr);
    m_layout->add(txtVersion, {0, 49, kWidth, 20}, Lock::Bottom);
    txtVersion->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Midway between the version line (ends at 69) and the link (starts at 119).
    txtCopyright = plainLabel(QStringLiteral("Copyright \u00A9 #Year# #Company#"), nullptr);
    m_layout->add(txtCopyright, {0, 84, kWidth, 20}, Lock::Bottom);
    txtCopyright->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    canProgramIcon = new controls::LinkLabel;
    // At x 470 this lies outside the 416-wide window, so it stays out of sight unless an icon
    // moves it in.
    m_layout->add(canProgramIcon, {470, 10, 128, 128}, Lock::Left);
    for (controls::LinkLabel *link : {txtLink, canProgramIcon})
        connect(link, &QLabel::linkActivated, this, [this](const QString &address) { host().OpenAddress(address); });

    // Must come last, since it uses every label and the layout.
    Event_Open();
}

void AboutWindowHVX::Event_Open()
{
    const VendorHost &app = host();
    const QString name = qs(core::AppHelper::Name());
    txtProgramName->setText(name);
    txtVersion->setText(QStringLiteral("v") + qs(app.VersionNumber));
    setWindowTitle(QStringLiteral("About ") + name);
    // Without an icon the window keeps its 416 by 188 size.
    if (!app.ProgramIcon.isNull())
        PositionPictureAndWindow();
    QString copyright = replaceFirst(txtCopyright->text(), QStringLiteral("#Year#"), qs(app.ProgramYear));
    txtCopyright->setText(replaceFirst(copyright, QStringLiteral("#Company#"), qs(app.CompanyName)));
    txtLink->setText(replaceFirst(txtLink->text(), QStringLiteral("#Company#"), qs(app.CompanyName)));
    // An empty address is not handed to the system: there is nothing to open.
    txtLink->setAddress(app.CompanyUrl);
    canProgramIcon->setAddress(app.FeedbackPictureUrl);
}

// With a 128 by 128 icon, x is (416 - 128) / 2 = 144 and the height becomes 188 + 128 = 316. The
// program name moves from y 14 to 142, just below the icon's bottom edge at 138.
void AboutWindowHVX::PositionPictureAndWindow()
{
    const QPixmap &icon = host().ProgramIcon;
    const int w = icon.width(), h = icon.height();
    canProgramIcon->setPixmap(icon);
    m_layout->setDesignRect(canProgramIcon, {(kWidth - w) / 2, 10, w, h});
    setFixedSize(kWidth, kHeight + h);
    m_layout->setGeometry(rect()); // still opening: the labels take their places for the new height now
}
