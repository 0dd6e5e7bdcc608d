#pragma once
// The feedback window: an e-mail address and a comment, sent to the vendor service as the usage
// event "FeedbackHVX". A successful send is remembered in the preference store, which keeps the
// window from opening at quit again. A window of its own, shown modally by its callers (quit,
// Help menu, unhandled error) with their own headline in Message. GUI thread only; the caller
// owns the window.

#include <QDialog>

#include <memory>
#include <string>

class PushButtonCrossPlatform;
class QLabel;
class QLineEdit;
class QTextEdit;
namespace controls {
class AnchorLayout;
class LinkLabel;
class ProgressWheel;
} // namespace controls
namespace service {
class HalvestaLogger;
}
namespace servicegui {
struct VendorHost;
}

class FeedbackWindowHVX : public QDialog {
    Q_OBJECT
public:
    explicit FeedbackWindowHVX(std::shared_ptr<const servicegui::VendorHost> vendorHost, QWidget *parent = nullptr);
    ~FeedbackWindowHVX() override;

    static constexpr int kWidth = 429;
    static constexpr int kHeight = 360;

    // Replaces the design headline when not empty; set before the window is shown.
    std::string Message;

    QLabel *txtMessage;
    controls::LinkLabel *canPicture;
    QLabel *StaticText1;
    QLineEdit *txtEmail;
    QLabel *StaticText2;
    QTextEdit *txtComment;
    controls::ProgressWheel *ProgressWheel1;
    PushButtonCrossPlatform *btnLater;
    PushButtonCrossPlatform *btnSubmit;
    std::unique_ptr<service::HalvestaLogger> Client1;

    void btnSubmit_Action();
    void btnLater_Action();
    bool sending() const { return m_sending; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    const servicegui::VendorHost &host() const { return *m_host; }
    void Event_Open();
    void PositionPictureAndText();
    void growBy(int height);
    void txtComment_TextChange();
    void Client1_LogMessage();
    void Client1_Error();

    controls::AnchorLayout *m_layout;
    bool m_opened = false;
    bool m_sending = false;

    std::shared_ptr<const servicegui::VendorHost> m_host;
};
