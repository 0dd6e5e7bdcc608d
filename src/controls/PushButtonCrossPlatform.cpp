#include "controls/PushButtonCrossPlatform.h"

PushButtonCrossPlatform::PushButtonCrossPlatform(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

void PushButtonCrossPlatform::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        Event_Open();
    }
}

void PushButtonCrossPlatform::Event_Open()
{
    // The bottom edge stays where the window laid it out; the button grows or shrinks upwards.
    setGeometry(x(), y() + height() - kHeight, width(), kHeight);
    emit Open();
}
