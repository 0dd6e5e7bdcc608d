#pragma once
// The update offer page: which program has a new version, the offered and the running version,
// free or paid, and the release notes (shown as plain text). "Download Update" pushes the
// download page over it; "Remind Me Later" (hidden for a forced update) goes on to the main
// road. Parked on the page stack beneath what follows. GUI thread only; the main window owns it
// once shown.

#include "window/HelperWindowHVX.h"

#include <memory>
#include <string>

class PushButtonCrossPlatform;
class QLabel;
class QPlainTextEdit;
namespace servicegui {
struct VendorHost;
}

class UpdateAvailiableWindowHVX : public HelperWindowHVX {
    Q_OBJECT
public:
    UpdateAvailiableWindowHVX(std::shared_ptr<const servicegui::VendorHost> vendorHost, bool isFreeUpdate,
                              const std::string &version, const std::string &description, std::string downloadUrl,
                              bool forceUpdate);

    static constexpr int kWidth = 602;
    static constexpr int kHeight = 411;

    QLabel *Canvas2;
    QLabel *txtNewVersion;
    PushButtonCrossPlatform *btnDownload;
    PushButtonCrossPlatform *btnSkip;
    QPlainTextEdit *txtDescription;
    QLabel *StaticText4;
    QLabel *txtFreeOrPaid;
    QLabel *txtHeadline;
    QLabel *txtCurrentVersion;

    void btnDownload_Action();
    void btnSkip_Action();

    const std::string &downloadUrl() const { return mDownloadUrl; }
    bool forceUpdate() const { return mForceUpdate; }

private:
    const servicegui::VendorHost &host() const { return *m_host; }

    std::string mDownloadUrl;
    bool mForceUpdate;

    std::shared_ptr<const servicegui::VendorHost> m_host;
};
