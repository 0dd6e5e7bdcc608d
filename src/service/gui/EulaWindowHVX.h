#pragma once
// The licence-agreement page, the first page of every start until the user agrees. "Agree"
// records the agreement in the preference store and pushes the update check page; "Disagree"
// ends the program without recording or sending anything. Parked beneath the following pages
// for the rest of the run once agreed. GUI thread only; the main window owns it once shown.

#include "window/HelperWindowHVX.h"

class PushButtonCrossPlatform;
class QPlainTextEdit;
namespace controls {
class LinkLabel;
class ProgressWheel;
} // namespace controls

class EulaWindowHVX : public HelperWindowHVX {
    Q_OBJECT
public:
    EulaWindowHVX();

    static constexpr int kWidth = 455;
    static constexpr int kHeight = 477;

    // The built-in agreement: ten blocks separated by one empty line, no line end at the end.
    static QString BuiltInAgreement();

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
    void SetEulaText();
};
