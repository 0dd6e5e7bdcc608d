#pragma once
// The update download page: a quarter of a second after it is shown it fetches the offered
// installer into the "Updates" folder (see UpdateDownload for the checks), shows the progress,
// and once the installer's signature has verified tells the user, opens it and quits. "Cancel"
// stops the download; "Back" (not for a forced update) returns to the offer page. A forced
// update that failed or was stopped offers "Retry" and "Quit". GUI thread only; the main window
// owns the page once shown.

#include "service/update/UpdateDownload.h"
#include "window/HelperWindowHVX.h"

#include <QTimer>

#include <memory>
#include <string>

class PushButtonCrossPlatform;
class QLabel;
class QProgressBar;
namespace servicegui {
struct VendorHost;
}

class DownloadUpdateWindowHVX : public HelperWindowHVX {
    Q_OBJECT
public:
    DownloadUpdateWindowHVX(std::shared_ptr<const servicegui::VendorHost> vendorHost, std::string downloadUrl,
                            bool forceUpdate);
    ~DownloadUpdateWindowHVX() override;

    static constexpr int kWidth = 356;
    static constexpr int kHeight = 135;

    QLabel *Canvas3;
    QLabel *StaticText1;
    QProgressBar *ProgressBar1;
    PushButtonCrossPlatform *PushButton1; // "Cancel", or "Retry" after a forced update failed
    PushButtonCrossPlatform *btnBack;     // "Back", or "Quit" after a forced update failed
    QTimer Timer1;

    void PushButton1_Action();
    void btnBack_Action();
    bool downloading() const { return m_download && m_download->running(); }

private:
    const servicegui::VendorHost &host() const { return *m_host; }
    void Timer1_Action();
    void DownloadSocket_ReceiveProgress(std::int64_t received, std::int64_t total);
    void DownloadSocket_Done(const vendorupdate::DownloadOutcome &outcome);
    void offerRetry();
    void showError();

    std::string mDownloadUrl;
    bool mForceUpdate;
    bool m_retryOffered = false;
    std::unique_ptr<vendorupdate::UpdateDownload> m_download;

    std::shared_ptr<const servicegui::VendorHost> m_host;
};
