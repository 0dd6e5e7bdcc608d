/*
 * Entering sets the hover state only when there is an address; leaving undoes the pointer shape
 * and underline, and a press emits the address.
 */
#include "controls/LinkLabel.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace controls {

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

void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    // Tests the hover state and not the address, so a link whose address was emptied under the
    // pointer still gets its arrow back.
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
        emit linkActivated(QString::fromStdString(m_address));
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Set before the text, so markup in it is never interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace controls
