/*
 * Offers two buttons, each of which makes its own page and passes it the device and settings kept
 * here. The constructor builds the widgets and connects the buttons; Show must then store the
 * device before a press can hand it on. The device is shared, not given away, so the user can come
 * back and take the other road with the same object. The toolbar holds one command, Back, which
 * closes the page.
 */
#include "pages/winAdvancedOrBasic.h"

#include "controls/AnchorLayout.h"
#include "controls/FocusMark.h"
#include "controls/Icons.h"
#include "controls/PageToolbar.h"
#include "pages/winAdvanced.h"
#include "pages/winBasic.h"
#include "platform/Ui.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Makes a centred bold label that page owns as its parent. The size is in pixels, to match the
// layout's rectangles.
QLabel *boldLabel(QWidget *page, const char *name, const QString &text, int pixelSize)
{
    auto *label = new QLabel(text, page);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton *pictureButton(QWidget *page, const char *name, const QString &caption, const QString &iconName)
{
    auto *button = new QPushButton(Icons::Icon(iconName), caption, page);
    button->setObjectName(QLatin1String(name));
    button->setIconSize(QSize(32, 32));
    controls::ShowFocusMark(button); // the keyboard starts here: Return or Space presses it
    return button;
}

} // namespace

winAdvancedOrBasic::winAdvancedOrBasic(pages::PageSettings settings) : m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("winAdvancedOrBasic"));
    auto *layout = new controls::AnchorLayout(this, QSize(kWidth, kHeight));
    StaticText3 = boldLabel(this, "StaticText3", QStringLiteral("Please Select An Option Below"), 20);
    PictureButton1 = pictureButton(this, "PictureButton1", QStringLiteral("Easy"), QStringLiteral("star"));
    PictureButton2 = pictureButton(this, "PictureButton2", QStringLiteral("Advanced"), QStringLiteral("gear"));
    StaticText1 = boldLabel(this, "StaticText1", QStringLiteral("Recommended for most users"), 15);
    StaticText2 = boldLabel(this, "StaticText2", QStringLiteral("Recommended for experienced users"), 15);
    // Half the page is narrower than the advice in some desktop fonts: it wraps under its
    // button rather than being cut at both ends.
    for (QLabel *advice : {StaticText1, StaticText2}) {
        advice->setWordWrap(true);
        // boldLabel centred the text both ways; kept to the top, a one-line advice and a wrapped
        // one begin at the same height.
        advice->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    // Title across the top; each button centred in its half with its advice under it.
    layout->add(StaticText3, QRect(0, 20, kWidth, 30), controls::kLockTopLeft);
    // Kept to no side, a button that needs more room for its caption grows around its middle.
    layout->add(PictureButton1, QRect(100, 75, 100, 60), controls::Lock::Top);
    // The page is 600 wide, so its halves are centred on 150 and 450: 100 + 100 / 2 = 150 and 400
    // + 100 / 2 = 450.
    layout->add(PictureButton2, QRect(400, 75, 100, 60), controls::Lock::Top);
    layout->add(StaticText1, QRect(0, 150, 300, 44), controls::kLockTopLeft);
    layout->add(StaticText2, QRect(300, 150, 300, 44), controls::kLockTopLeft);
    connect(PictureButton1, &QPushButton::clicked, this, [this] { ui::guard([this] { PictureButton1_Action(); }); });
    connect(PictureButton2, &QPushButton::clicked, this, [this] { ui::guard([this] { PictureButton2_Action(); }); });
    setDefaultButton(PictureButton1);
    resize(kWidth, kHeight);
}

void winAdvancedOrBasic::Show(std::shared_ptr<iPod> device)
{
    // Stored first, because a button pressed once the page shows reads miPod.
    miPod = std::move(device);
    HelperWindowHVX::Show(true);
}

std::unique_ptr<QToolBar> winAdvancedOrBasic::Toolbar()
{
    controls::PageToolbar toolbar;
    toolbar.AddButton(QStringLiteral("tbrBack"), QStringLiteral("Back"), QStringLiteral("leftarrow"));
    toolbar.AddFlexibleSpace(QStringLiteral("ToolItem2"));
    return toolbar.Take();
}

void winAdvancedOrBasic::ToolbarAction(QToolBar *, QAction *item)
{
    if (controls::IsItem(item, "tbrBack"))
        Close();
}

// The new page gets a copy of the shared pointer, so this page keeps its own hold on the device.
void winAdvancedOrBasic::PictureButton1_Action()
{
    (new winBasic(m_settings))->Show(miPod);
}

void winAdvancedOrBasic::PictureButton2_Action()
{
    (new winAdvanced(m_settings))->Show(miPod);
}
