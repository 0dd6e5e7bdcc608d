#include "controls/AnchorLayout.h"

#include <QWidget>

namespace controls {

AnchorLayout::AnchorLayout(QWidget *container, QSize designSize) : QLayout(container), m_design(designSize)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // The container's own minimum stays its owner's choice (a window's minimum, a page's size on
    // the stack): the layout never clamps it to the design size.
    setSizeConstraint(QLayout::SetNoConstraint);
}

AnchorLayout::~AnchorLayout()
{
    for (Entry &e : m_entries)
        delete e.item;
}

void AnchorLayout::add(QWidget *control, QRect rect, Locks locks)
{
    addChildWidget(control);
    m_entries.push_back({new QWidgetItem(control), rect, locks, m_design});
    placeNow(m_entries.back());
    invalidate();
}

void AnchorLayout::addItem(QLayoutItem *item)
{
    // Added the generic way (addWidget): it stays where it stands now, locked to the top left.
    const QRect at = item->widget() ? item->widget()->geometry() : item->geometry();
    m_entries.push_back({item, at, kLockTopLeft, m_design});
    invalidate();
}

AnchorLayout::Entry *AnchorLayout::find(const QWidget *control)
{
    for (Entry &e : m_entries)
        if (e.item->widget() == control)
            return &e;
    return nullptr;
}

const AnchorLayout::Entry *AnchorLayout::find(const QWidget *control) const
{
    return const_cast<AnchorLayout *>(this)->find(control);
}

void AnchorLayout::placeNow(const Entry &e)
{
    const QWidget *container = parentWidget();
    const QRect r = place(e.rect, e.locks, e.reference, container ? container->size() : e.reference);
    if (QWidget *w = e.item->widget())
        w->setGeometry(r);
    else
        e.item->setGeometry(r);
}

void AnchorLayout::setDesignRect(QWidget *control, QRect rect)
{
    if (Entry *e = find(control)) {
        e->rect = rect;
        placeNow(*e);
    }
}

QRect AnchorLayout::placeOf(const QWidget *control, QSize containerSize) const
{
    const Entry *e = find(control);
    return e ? place(e->rect, e->locks, e->reference, containerSize) : QRect();
}

void AnchorLayout::rebase(QWidget *control, QRect rect, QSize containerSize, Locks locks)
{
    if (Entry *e = find(control)) {
        e->rect = rect;
        e->reference = containerSize;
        e->locks = locks;
        placeNow(*e);
    }
}

QRect AnchorLayout::designRect(QWidget *control) const
{
    const Entry *e = find(control);
    return e ? e->rect : QRect();
}

QRect AnchorLayout::place(QRect rect, Locks locks, QSize design, QSize actual)
{
    const int dw = actual.width() - design.width();
    const int dh = actual.height() - design.height();
    if (locks.testFlag(Lock::Left) && locks.testFlag(Lock::Right))
        rect.setWidth(std::max(0, rect.width() + dw));
    else if (locks.testFlag(Lock::Right))
        rect.moveLeft(rect.left() + dw);
    if (locks.testFlag(Lock::Top) && locks.testFlag(Lock::Bottom))
        rect.setHeight(std::max(0, rect.height() + dh));
    else if (locks.testFlag(Lock::Bottom))
        rect.moveTop(rect.top() + dh);
    return rect;
}

AnchorLayout *AnchorLayout::of(const QWidget *widget)
{
    return widget ? dynamic_cast<AnchorLayout *>(widget->layout()) : nullptr;
}

QLayoutItem *AnchorLayout::itemAt(int index) const
{
    return index >= 0 && index < int(m_entries.size()) ? m_entries[std::size_t(index)].item : nullptr;
}

QLayoutItem *AnchorLayout::takeAt(int index)
{
    if (index < 0 || index >= int(m_entries.size()))
        return nullptr;
    QLayoutItem *item = m_entries[std::size_t(index)].item;
    m_entries.erase(m_entries.begin() + index);
    return item;
}

int AnchorLayout::count() const
{
    return int(m_entries.size());
}

QSize AnchorLayout::sizeHint() const
{
    return m_design;
}

QSize AnchorLayout::minimumSize() const
{
    return {0, 0};
}

void AnchorLayout::setGeometry(const QRect &area)
{
    QLayout::setGeometry(area);
    for (const Entry &e : m_entries) {
        const QRect r = place(e.rect, e.locks, e.reference, area.size()).translated(area.topLeft());
        // Hidden controls too: one shown later must already stand in its place.
        if (QWidget *w = e.item->widget())
            w->setGeometry(r);
        else
            e.item->setGeometry(r);
    }
}

} // namespace controls
