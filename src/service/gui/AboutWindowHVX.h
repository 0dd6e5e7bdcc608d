#pragma once
// The About box: program icon, program name, version, copyright line and the company name as a
// link to the company's web site, all from the application's settings. A modal window of its
// own (not a page); each About command makes a fresh one. GUI thread only.

#include <QDialog>

#include <memory>

class QLabel;
namespace controls {
class AnchorLayout;
class LinkLabel;
} // namespace controls
namespace servicegui {
struct VendorHost;
}

class AboutWindowHVX : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindowHVX(std::shared_ptr<const servicegui::VendorHost> vendorHost, QWidget *parent = nullptr);

    static constexpr int kWidth = 416;
    static constexpr int kHeight = 188;

    QLabel *txtProgramName;
    controls::LinkLabel *txtLink;
    QLabel *txtVersion;
    QLabel *txtCopyright;
    controls::LinkLabel *canProgramIcon;

private:
    const servicegui::VendorHost &host() const { return *m_host; }
    void Event_Open();
    void PositionPictureAndWindow();

    controls::AnchorLayout *m_layout;

    std::shared_ptr<const servicegui::VendorHost> m_host;
};
