/*
 * Builds the shared widgets and the edge arithmetic for hand-placed windows. The link label keeps
 * its hover state between enter and leave events and changes pointer and underline to match. The
 * wheel's timer advances a frame counter and asks for a repaint, and painting derives each spoke's
 * brightness from that counter. The anchors keep the design rectangles and work out each geometry
 * from them, so repeated resizing adds up no error.
 */
#include "service/gui/VendorControls.h"

#include "service/gui/VendorHost.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace servicegui {

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void LinkLabel::setUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (m_address.empty())
        return;
    m_hovered = true;
    setCursor(Qt::PointingHandCursor);
    if (m_underlineOnHover)
        setUnderline(true);
}

// Tests the hover flag and not the address, so a label whose address was emptied while the pointer
// was over it still gets its arrow and plain text back.
void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (!m_hovered)
        return;
    m_hovered = false;
    setCursor(Qt::ArrowCursor);
    if (m_underlineOnHover)
        setUnderline(false);
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    // The press is the click: the label takes no drag or release for it.
    event->accept();
    if (!m_address.empty())
        host().OpenAddress(QString::fromStdString(m_address));
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

ProgressWheel::ProgressWheel(QWidget *parent) : QWidget(parent)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % 12;
        update();
    });
}

// The timer runs only between show and hide, so a hidden wheel causes no wake-ups or repaints.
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
        // The spoke at m_frame is faintest and the one before it is solid: at frame 3, spoke 3
        // gets 0 / 11 and alpha 0.15, spoke 2 gets 11 / 11 and alpha 1.0. Adding 12 keeps the
        // remainder from going negative.
        c.setAlphaF(0.15 + 0.85 * ((i - m_frame + 12) % 12) / 11.0);
        p.setPen(QPen(c, std::max(1.5, r / 4), Qt::SolidLine, Qt::RoundCap));
        p.save();
        p.rotate(i * 30.0);
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.restore();
    }
}

void Anchors::add(QWidget *control, QRect designRect, int edges)
{
    m_entries.push_back({control, designRect, edges});
    control->setGeometry(designRect);
}

void Anchors::setDesignRect(QWidget *control, QRect designRect)
{
    for (auto &e : m_entries)
        if (e.control == control)
            e.rect = designRect;
}

QRect Anchors::designRect(QWidget *control) const
{
    for (const auto &e : m_entries)
        if (e.control == control)
            return e.rect;
    // An unknown control gives a null rectangle.
    return {};
}

// With a design width of 600 and a window of 650, dw is 50: a control anchored left and right
// grows by 50, one anchored right only shifts by 50, and one with neither stays put.
void Anchors::apply(QSize size) const
{
    const int dw = size.width() - m_design.width();
    const int dh = size.height() - m_design.height();
    for (const auto &e : m_entries) {
        QRect r = e.rect;
        if ((e.edges & Left) && (e.edges & Right))
            r.setWidth(r.width() + dw);
        else if (e.edges & Right)
            r.moveLeft(r.left() + dw);
        if ((e.edges & Top) && (e.edges & Bottom))
            r.setHeight(r.height() + dh);
        else if (e.edges & Bottom)
            r.moveTop(r.top() + dh);
        e.control->setGeometry(r);
    }
}

} // namespace servicegui
