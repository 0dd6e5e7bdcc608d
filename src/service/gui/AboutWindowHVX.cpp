#include "service/gui/AboutWindowHVX.h"

#include "core/AppHelper.h"
#include "service/gui/VendorControls.h"
#include "service/gui/VendorHost.h"
#include "service/gui/VendorText.h"

using namespace servicegui;

AboutWindowHVX::AboutWindowHVX(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(kWidth, kHeight);

    txtProgramName = plainLabel({}, this);
    txtProgramName->setGeometry(0, 14, kWidth, 22);
    QFont bold = txtProgramName->font();
    bold.setBold(true);
    txtProgramName->setFont(bold);
    txtProgramName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    txtLink = new LinkLabel(this);
    txtLink->setText(QStringLiteral("#Company#"));
    txtLink->setGeometry(0, 119, kWidth, 21);
    txtLink->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    txtLink->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    txtLink->setUnderlineOnHover(true);

    txtVersion = plainLabel({}, this);
    txtVersion->setGeometry(0, 49, kWidth, 20);
    txtVersion->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Midway between the version line (ends at 69) and the link (starts at 119).
    txtCopyright = plainLabel(QStringLiteral("Copyright \u00A9 #Year# #Company#"), this);
    txtCopyright->setGeometry(0, 84, kWidth, 20);
    txtCopyright->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    canProgramIcon = new LinkLabel(this);
    canProgramIcon->setGeometry(470, 10, 128, 128);

    Event_Open();
}

void AboutWindowHVX::Event_Open()
{
    const VendorHost &app = host();
    const QString name = qs(core::AppHelper::Name());
    txtProgramName->setText(name);
    txtVersion->setText(QStringLiteral("v") + qs(app.VersionNumber));
    setWindowTitle(QStringLiteral("About ") + name);
    if (!app.ProgramIcon.isNull())
        PositionPictureAndWindow();
    QString copyright = replaceFirst(txtCopyright->text(), QStringLiteral("#Year#"), qs(app.ProgramYear));
    txtCopyright->setText(replaceFirst(copyright, QStringLiteral("#Company#"), qs(app.CompanyName)));
    txtLink->setText(replaceFirst(txtLink->text(), QStringLiteral("#Company#"), qs(app.CompanyName)));
    // An empty address is not handed to the system: there is nothing to open.
    txtLink->setAddress(app.CompanyUrl);
    canProgramIcon->setAddress(app.FeedbackPictureUrl);
}

void AboutWindowHVX::PositionPictureAndWindow()
{
    const QPixmap &icon = host().ProgramIcon;
    const int w = icon.width(), h = icon.height();
    canProgramIcon->setPixmap(icon);
    canProgramIcon->setGeometry((kWidth - w) / 2, 10, w, h);
    // The labels keep their distance to the bottom edge, so they move down with it.
    setFixedSize(kWidth, kHeight + h);
    for (QLabel *label : {txtProgramName, static_cast<QLabel *>(txtLink), txtVersion, txtCopyright})
        label->move(label->x(), label->y() + h);
}
