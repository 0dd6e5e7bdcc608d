/*
 * Collects an address and a comment, sends them through Client1 as one log message and closes when
 * the send is reported done. The first show event runs Event_Open, which fits the window to the
 * host's picture and the caller's headline. From then on m_sending governs the window:
 * btnSubmit_Action sets it, and the two Client1 callbacks clear it. Success records the feedback
 * and accepts the dialog, while an error leaves it open with the text in place for another try.
 */
#include "service/gui/FeedbackWindowHVX.h"

#include "controls/AnchorLayout.h"
#include "controls/LinkLabel.h"
#include "controls/ProgressWheel.h"
#include "controls/PushButtonCrossPlatform.h"
#include "controls/StaticTextHeight.h"
#include "core/AppHelper.h"
#include "core/HVXPrefs.h"
#include "service/client/HalvestaLogger.h"
#include "service/client/VendorSettings.h"
#include "service/gui/VendorHost.h"
#include "service/gui/VendorText.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QTextEdit>

// Used for the one failure the user is not told about: feedback that was sent but could not be
// recorded.
Q_LOGGING_CATEGORY(lcFeedback, "velistra.vendor.feedback")

using namespace servicegui;

namespace {
// A fixed-height button takes 20 pixels with its bottom edge kept; its rectangle is registered
// in that final form so the anchors and the button agree.
QRect buttonRect(int left, int top, int width, int height)
{
    // For "Submit", given as top 318 and height 26, the top becomes 324 with a height of 20, and
    // the bottom edge stays at 344.
    return QRect(left, top + height - PushButtonCrossPlatform::kHeight, width, PushButtonCrossPlatform::kHeight);
}
} // namespace

FeedbackWindowHVX::FeedbackWindowHVX(std::shared_ptr<const VendorHost> vendorHost, QWidget *parent)
    : QDialog(parent), Client1(std::make_unique<service::HalvestaLogger>()),
      m_layout(new controls::AnchorLayout(this, {kWidth, kHeight})), m_host(std::move(vendorHost))
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(QStringLiteral("Feedback"));
    setMinimumSize(64, 64);
    resize(kWidth, kHeight);
    using controls::Lock;
    using controls::plainLabel;

    txtMessage = plainLabel(QStringLiteral("Please Give Us Your Feedback!"), nullptr);
    QFont bold = txtMessage->font();
    bold.setBold(true);
    txtMessage->setFont(bold);
    txtMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    txtMessage->setWordWrap(true);
    m_layout->add(txtMessage, QRect(20, 10, 389, 20), Lock::Left | Lock::Right);

    canPicture = new controls::LinkLabel;
    // The left edge of 479 lies beyond the 429 wide window, so the label is out of sight at first.
    // PositionPictureAndText moves it in when the host has a picture; otherwise it stays there.
    m_layout->add(canPicture, QRect(479, 10, 128, 128), Lock::Left);

    StaticText1 = plainLabel(QStringLiteral("Email Address:"), nullptr);
    m_layout->add(StaticText1, QRect(20, 59, 173, 20), Lock::Bottom);
    txtEmail = new QLineEdit;
    m_layout->add(txtEmail, QRect(20, 91, 389, 24), Lock::Left | Lock::Right | Lock::Bottom);
    StaticText2 = plainLabel(QStringLiteral("Comment:"), nullptr);
    m_layout->add(StaticText2, QRect(20, 127, 389, 20), Lock::Bottom);
    txtComment = new QTextEdit;
    // Pasted markup arrives as its text: nothing in a comment is interpreted.
    txtComment->setAcceptRichText(false);
    txtComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_layout->add(txtComment, QRect(20, 159, 389, 145), Lock::Bottom);

    ProgressWheel1 = new controls::ProgressWheel;
    m_layout->add(ProgressWheel1, QRect(209, 323, 16, 16), Lock::Right | Lock::Bottom);
    ProgressWheel1->setVisible(false);
    btnLater = new PushButtonCrossPlatform(QStringLiteral("Ask Later"));
    m_layout->add(btnLater, buttonRect(237, 318, 80, 26), Lock::Right | Lock::Bottom);
    btnSubmit = new PushButtonCrossPlatform(QStringLiteral("Submit"));
    m_layout->add(btnSubmit, buttonRect(329, 318, 80, 26), Lock::Right | Lock::Bottom);
    // The comment starts empty, and txtComment_TextChange enables the button once there is text.
    btnSubmit->setEnabled(false);
    for (auto *button : {btnLater, btnSubmit})
        button->setAutoDefault(false);

    setTabOrder(txtEmail, txtComment);
    // Tab goes from the comment to "Submit", although "Ask Later" was created before it.
    setTabOrder(txtComment, btnSubmit);

    connect(txtComment, &QTextEdit::textChanged, this, [this] { txtComment_TextChange(); });
    connect(btnSubmit, &QPushButton::clicked, this, [this] { btnSubmit_Action(); });
    connect(btnLater, &QPushButton::clicked, this, [this] { btnLater_Action(); });

    Client1->IsCreateComputerInformationRequired = true;
    // The callbacks are in place before the first LogMessage call. The error details are dropped,
    // as the user gets one general message.
    Client1->OnLogMessage = [this] { Client1_LogMessage(); };
    Client1->OnError = [this](const std::string &, std::int32_t, const std::string &) { Client1_Error(); };
}

// Defined here because the header only declares HalvestaLogger, and destroying the unique_ptr
// needs the complete type.
FeedbackWindowHVX::~FeedbackWindowHVX() = default;

void FeedbackWindowHVX::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can get further show events, for instance when it is restored after being
    // minimized. Without this check each would grow the window again and connect the picture's
    // link once more.
    if (m_opened)
        return;
    m_opened = true;
    Event_Open();
}

void FeedbackWindowHVX::growBy(int height)
{
    resize(width(), this->height() + height);
    m_layout->setGeometry(rect()); // the window is still opening: lay it out for the new size now
}

void FeedbackWindowHVX::Event_Open()
{
    setWindowTitle(qs(core::AppHelper::Name()) + QStringLiteral(" Feedback"));
    const QPixmap &picture = host().FeedbackPicture;
    if (!picture.isNull()) {
        canPicture->setPixmap(picture);
        // The corner is kept and only the size is taken from the picture; the final place is set
        // by PositionPictureAndText.
        m_layout->setDesignRect(canPicture, QRect(m_layout->designRect(canPicture).topLeft(), picture.size()));
        canPicture->setAddress(host().FeedbackPictureUrl);
        connect(canPicture, &QLabel::linkActivated, this,
                [this](const QString &address) { host().OpenAddress(address); });
    }
    if (!Message.empty())
        txtMessage->setText(qs(Message));
    // Must come after the headline text is set, because the height is measured from that text.
    PositionPictureAndText();
}

void FeedbackWindowHVX::PositionPictureAndText()
{
    const QPixmap &picture = host().FeedbackPicture;
    QRect headline = m_layout->designRect(txtMessage);
    if (!picture.isNull()) {
        // A picture of 128 by 128 in a 429 wide window gets left 150 and top 10. The window then
        // grows from 360 to 488, and the headline moves to 10 + 128 + 10 = 148. The controls below
        // are locked to the bottom edge and so move down with the growth.
        const QRect canvas((width() - picture.width()) / 2, 10, picture.width(), picture.height());
        m_layout->setDesignRect(canPicture, canvas);
        growBy(canvas.height());
        headline.moveTop(canvas.top() + canvas.height() + 10);
    }
    m_layout->setDesignRect(txtMessage, headline);
    const int needed = StaticTextHeight::ReturnStaticTextHeight(*txtMessage);
    // Only the height the headline lacks is added; the rest of the window keeps its place.
    if (headline.height() < needed)
        growBy(needed - headline.height());
    // The headline takes the measured height even if that is smaller than its design height, but
    // the window does not shrink then. A headline of 20 that needs 50 makes the window 30 higher.
    headline.setHeight(needed);
    m_layout->setDesignRect(txtMessage, headline);
}

void FeedbackWindowHVX::txtComment_TextChange()
{
    // Spaces alone count as a comment, since only an empty text is refused. The m_sending part
    // keeps the button off while the user edits during a send.
    btnSubmit->setEnabled(!m_sending && !txtComment->toPlainText().isEmpty());
}

void FeedbackWindowHVX::btnSubmit_Action()
{
    // The button's state already covers both conditions, but the method is public and may be
    // called without the button.
    if (m_sending || txtComment->toPlainText().isEmpty())
        return;
    // Checked before the sending state is touched, so the window stays usable and keeps the text
    // after the message.
    if (!service::VendorSettings::Current().ServerLoggingOnHVX) {
        host().ShowMessage(QStringLiteral("Feedback cannot be sent while usage reporting is switched off."));
        return;
    }
    // The address comes first and the comment after the line end. Without an address the detail
    // starts with the line end, so "Hi" is sent as an empty line followed by "Hi".
    const std::string detail = txtEmail->text().toStdString() + "\n" + txtComment->toPlainText().toStdString();
    // The state is set before the call, so a callback that arrives at once still finds it and can
    // clear it.
    m_sending = true;
    btnSubmit->setEnabled(false);
    ProgressWheel1->setVisible(true);
    Client1->LogMessage("FeedbackHVX", detail);
}

void FeedbackWindowHVX::Client1_LogMessage()
{
    m_sending = false;
    ProgressWheel1->setVisible(false);
    // The feedback has gone out by now, so a failed record is logged and the window closes as a
    // success all the same.
    const auto stored = core::HVXPrefs::MarkFeedbackSent();
    if (!stored)
        qCWarning(lcFeedback) << "cannot record the sent feedback:"
                              << QString::fromStdString(stored.error().describe());
    accept();
}

void FeedbackWindowHVX::Client1_Error()
{
    m_sending = false;
    ProgressWheel1->setVisible(false);
    host().ShowMessage(QStringLiteral("Your feedback could not be sent. Please try again later."));
    // Works only after m_sending is cleared: it enables "Submit" again if the comment still has
    // text.
    txtComment_TextChange();
}

void FeedbackWindowHVX::btnLater_Action()
{
    // Nothing is recorded, and the caller sees a rejected dialog, in contrast to the accepted one
    // after a send.
    reject();
}
