#pragma once
// The licence-agreement page, the first page of every start until the user agrees. "Agree"
// records the agreement in the preference store and pushes the update check page; "Disagree"
// ends the program without recording or sending anything. Parked beneath the following pages
// for the rest of the run once agreed. GUI thread only; the main window owns it once shown.

#include "window/HelperWindowHVX.h"

#include <memory>

class PushButtonCrossPlatform;
class QPlainTextEdit;
namespace controls {
class LinkLabel;
class ProgressWheel;
} // namespace controls
namespace servicegui {
struct VendorHost;
}

class EulaWindowHVX : public HelperWindowHVX {
    Q_OBJECT
public:
    explicit EulaWindowHVX(std::shared_ptr<const servicegui::VendorHost> vendorHost);

    static constexpr int kWidth = 455;
    static constexpr int kHeight = 477;

    // The built-in agreement naming the host's company and address: ten blocks separated by one
    // empty line, no line end at the end.
    static QString BuiltInAgreement(const servicegui::VendorHost &vendorHost);

    QPlainTextEdit *txtEula;
    PushButtonCrossPlatform *btnCancel;
    PushButtonCrossPlatform *btnOk;
    controls::LinkLabel *canPicture;
    controls::ProgressWheel *ProgressWheel1;

    void btnCancel_Action();
    void btnOk_Action();

protected:
    void Open() override;

private:
    const servicegui::VendorHost &host() const { return *m_host; }
    void SetEulaText();

    std::shared_ptr<const servicegui::VendorHost> m_host;
};
