/*
 * Steps a frame number on an 80 ms timer that runs only between show and hide, and paints twelve
 * spokes whose opacity depends on it; a full turn takes 960 ms.
 */
#include "controls/ProgressWheel.h"

#include <QPainter>

#include <algorithm>

namespace controls {

ProgressWheel::ProgressWheel(QWidget *parent) : QWidget(parent)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % 12;
        update();
    });
}

void ProgressWheel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ProgressWheel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void ProgressWheel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0;
    for (int i = 0; i < 12; ++i) {
        QColor c = palette().color(QPalette::WindowText);
        // Adding 12 keeps the remainder from going negative. At frame 3, spoke 3 gives 0 (alpha
        // 0.15) and spoke 2 gives 11 (alpha 1.0).
        c.setAlphaF(0.15 + 0.85 * ((i - m_frame + 12) % 12) / 11.0);
        p.setPen(QPen(c, std::max(1.5, r / 4), Qt::SolidLine, Qt::RoundCap));
        p.save();
        p.rotate(i * 30.0);
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.restore();
    }
}

} // namespace controls
