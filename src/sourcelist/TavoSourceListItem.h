#pragma once
// One node of the source list's tree: the invisible root, a section header or an item up to
// three levels below a section. It carries what a row shows and the caller's own Tag; the
// control sets the tree links. Nodes are shared: the tree holds them through Children, the
// control may keep the last clicked or dragged one. GUI thread only (no widgets involved).

#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TavoSourceListItem;
using SourceListItemPtr = std::shared_ptr<TavoSourceListItem>;

// Width in whole pixels of a text in the default text settings; the control hands in the
// measure of its own font, tests a fixed one.
using TextWidthFn = std::function<int(const QString &)>;

// Outcomes of the control's operations. The numbers are what the control reports in ErrorCode.
enum SourceListError : int {
    ErrNone = 0,
    ErrDuplicateSection = 1,
    ErrInvalidRow = 2,
    ErrEmptySectionName = 3,
    ErrNoSuchSection = 4,
    ErrNilItem = 5,
    ErrNotCollapsible = 6,
    ErrBadLevelIndex = 7,
    ErrBadItemName = 8,
    ErrNoIcon = 9,
    ErrBadIndex = 10,
    ErrNoItemAtIndex = 11,
    ErrRemoveRoot = 12,
    ErrEmptyList = 13,
    ErrItemNotPresent = 14,
};

class TavoSourceListItem {
public:
    static constexpr quint32 kDefaultBadgeColor = 0x99AAC5;

    bool Section = false;
    std::vector<SourceListItemPtr> Children;
    int Level = 0;
    QString Name;
    QImage Icon;
    int BadgeCount = 0;
    std::weak_ptr<TavoSourceListItem> Parent;
    bool Collapsible = false;
    QVariant Tag;
    bool ShowBadge = true;
    bool Button = false;
    QImage ButtonImage;
    QImage ButtonHoverImage;
    bool ButtonActive = true;
    bool AllowChildDragReordering = true;

    // A node that is not collapsible can never read collapsed: writing False expands it.
    bool Expanded() const { return mExpanded; }
    void SetExpanded(bool value) { mExpanded = Collapsible ? value : true; }

    // Pure black stands for "not set" and reads as the default badge colour.
    quint32 BadgeColor() const { return mBadgeColor == 0 ? kDefaultBadgeColor : mBadgeColor; }
    void SetBadgeColor(quint32 rgb) { mBadgeColor = rgb & 0xFFFFFF; }

    bool EjectButton() const { return mEjectButton; }
    void SetEjectButton(bool value) { mEjectButton = value; }

    // All descendants, not only the direct children.
    int NumberOfChildren() const;
    // Own count plus every descendant's, shown or not.
    int TotalBadgeCount() const;
    // Expanded nodes show their own count, collapsed ones their subtree's; 0 when nothing shows.
    int BadgeWidth(const TextWidthFn &textWidth) const;
    // The count the badge shows: own while expanded, the subtree's while collapsed.
    int ShownBadgeCount() const { return mExpanded ? BadgeCount : TotalBadgeCount(); }

    void ExpandChildren();
    void CollapseChildren();
    // Removes `item` (by identity) from anywhere below, depth first; the removed node keeps its
    // own fields and subtree. Returns ErrNone, ErrNilItem, ErrEmptyList or ErrItemNotPresent.
    SourceListError RemoveChild(const TavoSourceListItem *item);
    // The section an item belongs to, by Level and the Parent links; none for a section.
    SourceListItemPtr MySection() const;
    // Position among the parent's children; -1 without a parent or once taken out of it.
    int IndexInParent() const;
    // Levels of descendants below this node (0 for a leaf).
    int SubtreeDepth() const;

private:
    friend class SourceListTree;
    // The row the owning list last gave this node; checked against the list before use.
    int m_rowHint = -1;
    bool mExpanded = false;
    quint32 mBadgeColor = 0;
    bool mEjectButton = false;
};
