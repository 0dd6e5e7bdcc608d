#include "service/gui/UpdateAvailiableWindowHVX.h"

#include "controls/PushButtonCrossPlatform.h"
#include "core/AppHelper.h"
#include "service/gui/DownloadUpdateWindowHVX.h"
#include "service/gui/VendorControls.h"
#include "service/gui/VendorHost.h"
#include "service/gui/VendorText.h"

#include <QLabel>
#include <QPlainTextEdit>

using namespace servicegui;

UpdateAvailiableWindowHVX::UpdateAvailiableWindowHVX(bool isFreeUpdate, const std::string &version,
                                                     const std::string &description, std::string downloadUrl,
                                                     bool forceUpdate)
{
    resize(kWidth, kHeight);

    Canvas2 = new QLabel(this);
    Canvas2->setGeometry(20, 14, 64, 64);
    Canvas2->setPixmap(host().ReturnProgramIcon(64, 64));
    txtNewVersion = plainLabel({}, this);
    txtNewVersion->setGeometry(96, 41, 477, 20);
    btnDownload = new PushButtonCrossPlatform(QStringLiteral("Download Update"), this);
    btnDownload->setGeometry(430, 365, 143, 26);
    btnSkip = new PushButtonCrossPlatform(QStringLiteral("Remind Me Later"), this);
    btnSkip->setGeometry(96, 365, 144, 26);
    for (auto *button : {btnDownload, btnSkip}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownload_Action(); });
    connect(btnSkip, &QPushButton::clicked, this, [this] { btnSkip_Action(); });
    txtDescription = new QPlainTextEdit(this);
    txtDescription->setGeometry(96, 158, 477, 195);
    txtDescription->setReadOnly(true);
    txtDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StaticText4 = plainLabel(QStringLiteral("Release notes:"), this);
    StaticText4->setGeometry(96, 138, 477, 20);
    txtFreeOrPaid = plainLabel(QStringLiteral("This is a #FreeOrPaid# update."), this);
    txtFreeOrPaid->setGeometry(96, 96, 477, 20);
    txtHeadline = plainLabel(QStringLiteral("A new version of #Program# is available!"), this);
    txtHeadline->setGeometry(96, 14, 477, 20);
    QFont bold = txtHeadline->font();
    bold.setBold(true);
    txtHeadline->setFont(bold);
    txtCurrentVersion = plainLabel({}, this);
    txtCurrentVersion->setGeometry(96, 68, 477, 20);

    mDownloadUrl = std::move(downloadUrl);
    mForceUpdate = forceUpdate;
    if (forceUpdate)
        btnSkip->setVisible(false);
    txtHeadline->setText(replaceFirst(txtHeadline->text(), QStringLiteral("#Program#"), qs(core::AppHelper::Name())));
    // The service's texts are shown as they are: plain labels, a plain text area.
    txtNewVersion->setText(QStringLiteral("Version ") + qs(version));
    txtCurrentVersion->setText(QStringLiteral("You have version ") + qs(host().VersionNumber));
    txtDescription->setPlainText(qs(description));
    txtFreeOrPaid->setText(replaceFirst(txtFreeOrPaid->text(), QStringLiteral("#FreeOrPaid#"),
                                        isFreeUpdate ? QStringLiteral("free") : QStringLiteral("paid")));
}

void UpdateAvailiableWindowHVX::btnDownload_Action()
{
    auto *page = new DownloadUpdateWindowHVX(mDownloadUrl, mForceUpdate);
    page->Show(true);
}

void UpdateAvailiableWindowHVX::btnSkip_Action()
{
    host().OpenMainWindow();
}
