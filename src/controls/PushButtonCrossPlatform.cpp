#include "controls/PushButtonCrossPlatform.h"

#include "controls/AnchorLayout.h"

PushButtonCrossPlatform::PushButtonCrossPlatform(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

void PushButtonCrossPlatform::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        Event_Open();
    }
}

QRect PushButtonCrossPlatform::openedRect(QRect designed)
{
    // The bottom edge stays where the window laid it out; the button grows or shrinks upwards.
    return QRect(designed.left(), designed.bottom() + 1 - kHeight, designed.width(), kHeight);
}

void PushButtonCrossPlatform::Event_Open()
{
    // In an anchor layout the designed rectangle changes, so that the button follows its
    // anchors from its new place; laid out by hand, the button itself moves.
    if (auto *layout = controls::AnchorLayout::of(parentWidget()); layout && !layout->designRect(this).isNull())
        layout->setDesignRect(this, openedRect(layout->designRect(this)));
    else
        setGeometry(openedRect(geometry()));
    emit Open();
}
