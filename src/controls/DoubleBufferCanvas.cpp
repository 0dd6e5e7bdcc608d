#include "controls/DoubleBufferCanvas.h"

#include <QPainter>

DoubleBufferCanvas::DoubleBufferCanvas(QWidget *parent, bool doubleBuffer)
    : QWidget(parent), mDoubleBuffer(doubleBuffer)
{
    if (mDoubleBuffer)
        setAttribute(Qt::WA_OpaquePaintEvent);
}

void DoubleBufferCanvas::Redraw()
{
    update();
}

void DoubleBufferCanvas::Paint(QPainter &) {}

void DoubleBufferCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        emit Open();
    }
}

// The buffer grows with the control and is kept when the control shrinks.
void DoubleBufferCanvas::CheckBackBuffer()
{
    if (mBackBuffer.isNull() || mBackBuffer.width() < width() || mBackBuffer.height() < height())
        mBackBuffer = QImage(size(), QImage::Format_ARGB32_Premultiplied);
}

void DoubleBufferCanvas::paintEvent(QPaintEvent *)
{
    QPainter screen(this);
    if (!mDoubleBuffer) {
        Paint(screen);
        return;
    }
    if (width() <= 0 || height() <= 0)
        return;
    CheckBackBuffer();
    {
        QPainter buffer(&mBackBuffer);
        buffer.fillRect(rect(), palette().color(QPalette::Window));
        buffer.setPen(palette().color(QPalette::WindowText));
        Paint(buffer);
    }
    // Only the control's own part of a larger kept buffer is shown, one to one: the rest holds
    // what an earlier, larger paint left there.
    screen.drawImage(QPoint(0, 0), mBackBuffer, rect());
}
