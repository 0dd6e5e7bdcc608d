#include "controls/AnchorLayout.h"

#include <algorithm>

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

namespace controls {
namespace {

// The width a control needs to show its whole text in the current font: a button's or a
// one-line label's size hint. Other controls (lists, text boxes, wrapping labels) take what their
// rectangle gives them.
int neededWidth(const QWidget *control)
{
    if (!control || control->isHidden())
        return 0;
    if (qobject_cast<const QAbstractButton *>(control) && !qobject_cast<const QToolButton *>(control))
        return control->sizeHint().width();
    if (const auto *label = qobject_cast<const QLabel *>(control);
        label && !label->wordWrap() && !label->text().isEmpty())
        return label->sizeHint().width();
    return 0;
}

} // namespace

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

QRect AnchorLayout::grown(const Entry &e, QRect r)
{
    // A rectangle is the least a control gets: one whose text needs more grows, to the right
    // when only its left edge is locked, to the left when only its right edge is, and around its
    // middle when it keeps to neither.
    const int extra = neededWidth(e.item->widget()) - r.width();
    if (extra <= 0)
        return r;
    const bool left = e.locks.testFlag(Lock::Left), right = e.locks.testFlag(Lock::Right);
    if (right && !left)
        r.setLeft(r.left() - extra);
    else if (!left && !right)
        r.adjust(-(extra / 2), 0, extra - extra / 2, 0);
    else
        r.setRight(r.right() + extra);
    return r;
}

void AnchorLayout::placeNow(const Entry &e)
{
    const QWidget *container = parentWidget();
    const QRect r = grown(e, place(e.rect, e.locks, e.reference, container ? container->size() : e.reference));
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
    return e ? grown(*e, place(e->rect, e->locks, e->reference, containerSize)) : QRect();
}

Locks AnchorLayout::locksOf(const QWidget *control) const
{
    const Entry *e = find(control);
    return e ? e->locks : Locks();
}

QSize AnchorLayout::neededSize() const
{
    // The design size, widened so that every control that grows to its text keeps its margins
    // and stays inside.
    QSize needed = m_design;
    for (const Entry &e : m_entries) {
        const QRect at = grown(e, place(e.rect, e.locks, e.reference, m_design));
        const QRect designed = place(e.rect, e.locks, e.reference, m_design);
        const int beyond = std::max(0, at.right() - designed.right()) + std::max(0, designed.left() - at.left());
        if (beyond == 0)
            continue;
        const bool stretches = e.locks.testFlag(Lock::Left) && e.locks.testFlag(Lock::Right);
        const int width = stretches ? m_design.width() + beyond
                                    : std::max(m_design.width(), at.right() + 1) + std::max(0, -at.left());
        needed.setWidth(std::max(needed.width(), width));
    }
    return needed;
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
        const QRect r = grown(e, place(e.rect, e.locks, e.reference, area.size())).translated(area.topLeft());
        // Hidden controls too: one shown later must already stand in its place.
        if (QWidget *w = e.item->widget())
            w->setGeometry(r);
        else
            e.item->setGeometry(r);
    }
}

} // namespace controls
