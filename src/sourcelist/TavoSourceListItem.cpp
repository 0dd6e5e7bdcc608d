/*
 * Answers questions about a node by walking the tree afresh on each call, with no total cached.
 * Counts, badges, expansion, removal and depth recurse down through the owning Children. The
 * section and the index go up through the weak Parent links instead, so they depend on both
 * directions agreeing.
 */
#include "sourcelist/TavoSourceListItem.h"

#include <algorithm>

int TavoSourceListItem::NumberOfChildren() const
{
    int n = 0;
    for (const auto &child : Children)
        n += 1 + child->NumberOfChildren();
    return n;
}

int TavoSourceListItem::TotalBadgeCount() const
{
    int total = BadgeCount;
    for (const auto &child : Children)
        total += child->TotalBadgeCount();
    return total;
}

int TavoSourceListItem::BadgeWidth(const TextWidthFn &textWidth) const
{
    if (TotalBadgeCount() == 0)
        return 0;
    if (mExpanded && BadgeCount == 0)
        return 0;
    // With 2 of its own and 3 below, a collapsed node measures "5" and an expanded one "2".
    const int shown = (mExpanded && BadgeCount > 0) ? BadgeCount : TotalBadgeCount();
    return (textWidth ? textWidth(QString::number(shown)) : 0) + 15;
}

void TavoSourceListItem::ExpandChildren()
{
    for (const auto &child : Children) {
        child->SetExpanded(true);
        child->ExpandChildren();
    }
}

void TavoSourceListItem::CollapseChildren()
{
    for (const auto &child : Children) {
        child->SetExpanded(false);
        child->CollapseChildren();
    }
}

SourceListError TavoSourceListItem::RemoveChild(const TavoSourceListItem *item)
{
    if (!item)
        return ErrNilItem;
    if (Children.empty())
        return ErrEmptyList;
    for (auto it = Children.begin(); it != Children.end(); ++it) {
        if (it->get() == item) {
            // The erase invalidates the iterator and may free the node if the list held its last
            // reference, hence the immediate return.
            Children.erase(it);
            return ErrNone;
        }
        // A childless branch answers ErrEmptyList, which here only means that the next sibling is
        // tried.
        if ((*it)->RemoveChild(item) == ErrNone)
            return ErrNone;
    }
    return ErrItemNotPresent;
}

SourceListItemPtr TavoSourceListItem::MySection() const
{
    SourceListItemPtr parent = Parent.lock();
    if (Section || !parent)
        return nullptr;
    switch (Level) {
    case 1:
        return parent;
    case 2:
        return parent->Parent.lock();
    case 3: {
        SourceListItemPtr grand = parent->Parent.lock();
        return grand ? grand->Parent.lock() : nullptr;
    }
    default:
        return nullptr;
    }
}

int TavoSourceListItem::IndexInParent() const
{
    SourceListItemPtr parent = Parent.lock();
    if (!parent)
        return -1;
    const auto &siblings = parent->Children;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const SourceListItemPtr &p) { return p.get() == this; });
    // A removed node's Parent can still lock, so a failed search must also give -1.
    return it == siblings.end() ? -1 : int(it - siblings.begin());
}

int TavoSourceListItem::SubtreeDepth() const
{
    int depth = 0;
    for (const auto &child : Children)
        depth = std::max(depth, 1 + child->SubtreeDepth());
    return depth;
}
