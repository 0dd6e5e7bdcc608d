#pragma once
// The update check page every start passes once the licence is agreed: icon, "Checking For
// Updates", a wheel and a bar. Two seconds after it is made it asks the service once; an
// offered version newer than the running one pushes the offer page, anything else (no update,
// an update that is not newer, a failure, no answer within the answer limit) goes on to the
// main road, exactly once. Parked beneath the following pages for the rest of the run. GUI
// thread only; the main window owns it once shown.

#include "service/update/HalvestaAutomaticUpdate.h"
#include "window/HelperWindowHVX.h"

#include <QTimer>

#include <memory>

class QLabel;
class QProgressBar;
namespace controls {
class ProgressWheel;
}
namespace servicegui {
struct VendorHost;
}

class CheckForUpdateHVX : public HelperWindowHVX {
    Q_OBJECT
public:
    explicit CheckForUpdateHVX(std::shared_ptr<const servicegui::VendorHost> vendorHost);
    ~CheckForUpdateHVX() override;

    static constexpr int kWidth = 356;
    static constexpr int kHeight = 98;
    static constexpr int kProgressFull = 1500;

    std::unique_ptr<service::HalvestaAutomaticUpdate> HVUpdate;
    QLabel *Canvas2;
    QLabel *StaticText1;
    QProgressBar *ProgressBar1;
    QTimer tmrCheckForUpdate;
    controls::ProgressWheel *ProgressWheel1;
    QTimer tmrProgressBar;
    QTimer tmrAnswerLimit;

    void placeInSight(bool inSight) override;
    bool decided() const { return m_decided; }

private:
    const servicegui::VendorHost &host() const { return *m_host; }
    void HVUpdate_ReturnUpdateInformation(const service::UpdateInformation &information);
    void HVUpdate_Error();
    void tmrCheckForUpdate_Action();
    void tmrProgressBar_Action();
    void goOn();
    bool decide();

    bool m_decided = false;

    std::shared_ptr<const servicegui::VendorHost> m_host;
};
