/*
 * Builds one bold label and a two-button toolbar from the subject, the two versions and the
 * settings given at construction. The constructor also logs the mismatch, so the event is reported
 * once for each page made, even before it is shown. Open fills the label from Message, and
 * ToolbarAction either closes the main window or opens the company's address on the desktop.
 */
#include "pages/winNotCompatible.h"

#include "controls/AnchorLayout.h"
#include "controls/PageToolbar.h"
#include "platform/Text.h"
#include "platform/UsageLog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

winNotCompatible::winNotCompatible(std::string subject, std::string expectedVersion, std::string yourVersion,
                                   pages::PageSettings settings)
    : mSubject(std::move(subject)), mExpectedVersion(std::move(expectedVersion)), mYourVersion(std::move(yourVersion)),
      m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("winNotCompatible"));
    auto *layout = new controls::AnchorLayout(this, QSize(kWidth, kHeight));
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    QFont font = StaticText1->font();
    font.setBold(true);
    font.setPixelSize(20);
    StaticText1->setFont(font);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setWordWrap(true);
    StaticText1->setTextFormat(Qt::PlainText); // versions come from devices and files
    StaticText1->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->add(StaticText1, QRect(20, 14, 717, 102), controls::kLockAll);
    resize(kWidth, kHeight);

    // Reads the members, since the parameters have been moved from and can no longer be relied on
    // for the text.
    platform::usageLog().LogMessage(EventNameFor(mSubject),
                                    "Current Version: " + mYourVersion + " Expected Version: " + mExpectedVersion);
}

// The match ignores case but the result takes the spelling of the list, so "ipod" and "iPod" both
// give "IncompatibleiPodVersion"; any other subject gives an empty string.
std::string winNotCompatible::EventNameFor(const std::string &subject)
{
    for (const char *known : {"iTunes", "iPod", "iPhone"}) {
        if (text::equalsIgnoreCase(subject, known))
            return std::string("Incompatible") + known + "Version";
    }
    return {};
}

QString winNotCompatible::Message() const
{
    std::string address = m_settings.CompanyUrl;
    // With position 0, rfind can match only at the very start, so this is a prefix test; 7 is the
    // length of the prefix. An https address is shown whole.
    if (address.rfind("http://", 0) == 0)
        address.erase(0, 7);
    const std::string lines = "This program is designed to work with version " + mExpectedVersion + " of " + mSubject +
                              ".\nYou are using version " + mYourVersion + " of " + mSubject + ".\nPlease visit " +
                              address + " to download a compatible version.";
    return QString::fromStdString(lines);
}

void winNotCompatible::Open()
{
    StaticText1->setText(Message());
}

std::unique_ptr<QToolBar> winNotCompatible::Toolbar()
{
    controls::PageToolbar toolbar;
    toolbar.AddButton(QStringLiteral("tbrClose"), QStringLiteral("Close Program"), QStringLiteral("close"));
    toolbar.AddFlexibleSpace(QStringLiteral("ToolItem2"));
    toolbar.AddButton(QStringLiteral("tbrWebsite"),
                      QStringLiteral("Visit ") + QString::fromStdString(m_settings.DisplayCompanyUrl),
                      QStringLiteral("home"));
    return toolbar.Take();
}

void winNotCompatible::ToolbarAction(QToolBar *, QAction *item)
{
    if (controls::IsItem(item, "tbrClose")) {
        window()->close(); // closing the main window quits
    } else if (controls::IsItem(item, "tbrWebsite")) {
        const QUrl address(QString::fromStdString(m_settings.CompanyUrl));
        // An empty or malformed address, or one with another scheme such as a file's, makes the
        // button do nothing rather than start some other program.
        if (address.isValid() &&
            (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https")))
            QDesktopServices::openUrl(address);
    }
}
