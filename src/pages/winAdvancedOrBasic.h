#pragma once
// Asks how to copy an opened device: Easy (everything, the easy page) or Advanced (the user
// picks tracks). Holds the device object and hands the same object on. GUI thread only.

#include "pages/PageSettings.h"
#include "window/HelperWindowHVX.h"

#include <memory>

class QLabel;
class QPushButton;
class iPod;

class winAdvancedOrBasic : public HelperWindowHVX {
    Q_OBJECT
public:
    static constexpr int kWidth = 600, kHeight = 219;

    explicit winAdvancedOrBasic(pages::PageSettings settings);

    // Keeps the device and pushes the page (kept below the pages it opens).
    void Show(std::shared_ptr<iPod> device);

    std::unique_ptr<QToolBar> Toolbar() override;
    void ToolbarAction(QToolBar *toolbar, QAction *item) override;

    void PictureButton1_Action();
    void PictureButton2_Action();

    QLabel *StaticText3 = nullptr, *StaticText1 = nullptr, *StaticText2 = nullptr;
    QPushButton *PictureButton1 = nullptr, *PictureButton2 = nullptr;

private:
    std::shared_ptr<iPod> miPod;
    pages::PageSettings m_settings;
};
