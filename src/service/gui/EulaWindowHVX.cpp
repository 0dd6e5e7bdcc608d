/*
 * Shows the licence text and turns the user's answer into the next step of start-up. Open fills
 * the text area, with the host's own agreement if there is one and the built-in one otherwise.
 * Agreeing stores the answer first and then leads to the update check page, or straight to the
 * main window when the host has no service. Declining only quits, with a kind of its own. The
 * shared host supplies texts, pictures and the ways out of the page, and is handed on to the next
 * page.
 */
#include "service/gui/EulaWindowHVX.h"

#include "controls/AnchorLayout.h"
#include "controls/LinkLabel.h"
#include "controls/ProgressWheel.h"
#include "controls/PushButtonCrossPlatform.h"
#include "core/AppHelper.h"
#include "core/HVXPrefs.h"
#include "service/gui/CheckForUpdateHVX.h"
#include "service/gui/VendorHost.h"
#include "service/gui/VendorText.h"

#include <QPlainTextEdit>

using namespace servicegui;

// The text area is left empty here and is filled by Open.
EulaWindowHVX::EulaWindowHVX(std::shared_ptr<const VendorHost> vendorHost) : m_host(std::move(vendorHost))
{
    resize(kWidth, kHeight);
    using controls::Lock;
    auto *layout = new controls::AnchorLayout(this, {kWidth, kHeight});

    txtEula = new QPlainTextEdit;
    layout->add(txtEula, {6, 154, 443, 280}, controls::kLockAll);
    txtEula->setReadOnly(true);
    // setReadOnly sets interaction flags of its own, so this wider set, which adds selection by
    // keyboard, must come after it or it would be lost.
    txtEula->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtEula->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtEula->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The widget's own font is copied and only its size changed, so the family and style stay
    // those of the application.
    QFont font = txtEula->font();
    font.setPointSize(12);
    txtEula->setFont(font);
    // The agreement is black on white in any theme; set through the palette, so the frame still
    // shows the keyboard focus.
    QPalette colours = txtEula->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    txtEula->setPalette(colours);

    btnCancel = new PushButtonCrossPlatform(QStringLiteral("Disagree"));
    layout->add(btnCancel, {6, 443, 80, 26}, Lock::Left | Lock::Bottom);
    btnOk = new PushButtonCrossPlatform(QStringLiteral("Agree"));
    // The right edge, 369 + 80 = 449, meets that of the text area, 6 + 443, which leaves the same
    // margin of 6 on both sides of the 455 wide page.
    layout->add(btnOk, {369, 443, 80, 26}, Lock::Right | Lock::Bottom);
    // Return agrees, wherever the focus is on the page but on "Disagree"; nothing answers
    // Escape: declining ends the program, which no stray key should do.
    setDefaultButton(btnOk);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Action(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOk_Action(); });

    canPicture = new controls::LinkLabel;
    // No edge is locked for the picture. At the design width it stands in the middle, with 163
    // pixels on its left and 164 on its right.
    layout->add(canPicture, {163, 14, 128, 128}, {});
    canPicture->setPixmap(host().ReturnProgramIcon(128, 128));
    canPicture->setAddress(host().EulaPictureUrl);
    // A click on the picture is passed to the host, which decides how the address is opened.
    connect(canPicture, &QLabel::linkActivated, this, [this](const QString &address) { host().OpenAddress(address); });

    ProgressWheel1 = new controls::ProgressWheel;
    layout->add(ProgressWheel1, {347, 448, 16, 16}, Lock::Right | Lock::Bottom);
    ProgressWheel1->setVisible(false);
}

void EulaWindowHVX::Open()
{
    SetEulaText();
}

QString EulaWindowHVX::BuiltInAgreement(const VendorHost &app)
{
    // The name is used as it is in the warranty and ownership blocks and in capitals in the
    // damages block, so "Abc" also appears as "ABC".
    const QString company = qs(app.CompanyName);
    const QStringList blocks = {
        QStringLiteral("Non-Exclusive License"),
        QStringLiteral("For more information please visit ") + qs(app.DisplayCompanyUrl()) + QStringLiteral("."),
        QStringLiteral("This license covers the program (") + qs(core::AppHelper::Name()) +
            QStringLiteral("), referred to as Software from here on."),
        QStringLiteral("You may:\n- use the Software."),
        QStringLiteral("You may not:\n"
                       "- modify, translate or reverse engineer the Software;\n"
                       "- create derivative works based on the Software;\n"
                       "- remove any proprietary notices or labels on the Software."),
        QStringLiteral("TERMINATION\n"
                       "This license ends automatically if you fail to comply with its limitations. "
                       "You must then destroy all copies of the Software, and you will be reported to the "
                       "authorities."),
        QStringLiteral("FEEDBACK\n"
                       "The Software reports error and log files that help to improve it."),
        QStringLiteral("DISCLAIMER OF WARRANTY\n"
                       "The Software is provided without warranty of any kind. The entire risk as to the "
                       "quality and performance of the Software is with you. Should the Software prove "
                       "defective, you and not ") +
            company + QStringLiteral(" assume the entire cost of all necessary servicing or repair."),
        company.toUpper() +
            QStringLiteral(" IS NOT RESPONSIBLE FOR ANY INDIRECT, SPECIAL, INCIDENTAL OR CONSEQUENTIAL DAMAGES "
                           "OF ANY KIND, SUCH AS LOSS OF GOODWILL, WORK STOPPAGE, COMPUTER FAILURE OR ANY "
                           "OTHER COMMERCIAL DAMAGES OR LOSSES."),
        QStringLiteral("Title, ownership and intellectual property rights in the Software remain with ") + company +
            QStringLiteral(". The Software is protected by international copyright treaties."),
    };
    // Joining puts the separator between blocks only: ten blocks get nine of them. A block added
    // to the list needs no line ends of its own.
    return blocks.join(QStringLiteral("\n\n"));
}

void EulaWindowHVX::SetEulaText()
{
    const std::string &text = host().EulaText;
    // The text goes in as plain text, so markup in a host's agreement would be shown and not
    // interpreted. An empty text is the sign to use the built-in agreement.
    txtEula->setPlainText(text.empty() ? BuiltInAgreement(host()) : qs(text));
}

void EulaWindowHVX::btnOk_Action()
{
    // The agreement is stored before anything else happens, so an end on a later page still
    // counts it. A store that cannot be written is the user's to know; the page stays.
    const auto stored = core::HVXPrefs::MarkEulaAgreed();
    // Returning here leaves both buttons as they were, so the user can press "Agree" again or
    // decline.
    if (!stored) {
        host().ShowMessage(QStringLiteral("Could not save your agreement: ") + qs(stored.error().describe()));
        return;
    }
    // Without a service there is nothing to ask: start-up goes straight on.
    if (!host().HasService) {
        // This path skips the update check page altogether, and the agreement is already stored by
        // then.
        host().OpenMainWindow();
        return;
    }
    // The page is not deleted here, because the main window takes it over once it is shown. Both
    // pages share the same host object through the copied pointer.
    auto *next = new CheckForUpdateHVX(m_host);
    next->Show(true);
}

void EulaWindowHVX::btnCancel_Action()
{
    // No preference is written, so the agreement is asked for again at the next start. The
    // separate quit kind lets the host tell a refusal from a normal end.
    host().Quit(QuitKind::LicenceDeclined);
}
