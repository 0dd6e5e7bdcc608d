/*
 * Builds and edits the tree of sections and items under mRoot, and flattens it into m_rows, the
 * list of shown nodes that painting, hit tests and keys work from. An edit starts by clearing the
 * error state, checks its arguments, changes Children, and then calls Rebuild. A refused edit sets
 * an error code and message and returns with the tree unchanged. Rebuild refills m_rows depth
 * first, stores each shown node's position in m_rowHint and moves the selection and cursor along
 * with their nodes. Section events are raised after Rebuild, so a listener already sees the new
 * rows.
 */
#include "sourcelist/SourceListTree.h"

#include "sourcelist/SourceListTree_p.h"

#include <algorithm>

using sourcelist::validPosition;

namespace {

QString quoted(const QString &prefix, const QString &name, const QString &suffix)
{
    return prefix + QLatin1Char('"') + name + QLatin1Char('"') + suffix;
}

// An insert position may be one past the last element: with 3 entries, 0 to 3 are accepted and 3
// appends. This differs from validPosition, which guards lookups of an existing element, so the
// two must not be swapped.
bool validInsert(int index, std::size_t count)
{
    return index >= 0 && std::size_t(index) <= count;
}

// The text spells out the limit in words, so it has to change together with kMaxItemLevels.
const QString kTooDeep = QStringLiteral("Items can be nested at most three levels below a section.");

} // namespace

// The root is a container and gets no row of its own: Rebuild starts from its children, which are
// the sections. It exists for the whole life of the tree, so the other methods use mRoot without a
// null check.
SourceListTree::SourceListTree(TextWidthFn badgeTextWidth)
    : mRoot(std::make_shared<TavoSourceListItem>()), m_badgeTextWidth(std::move(badgeTextWidth))
{
    mRoot->Name = QStringLiteral("root");
}

SourceListTree::~SourceListTree() = default;

QString SourceListTree::EjectIcon()
{
    return QString::fromUtf8("\xE2\x8F\x8F"); // U+23CF EJECT SYMBOL
}

void SourceListTree::ResetErrors()
{
    mErrorCode = ErrNone;
    mErrorMessage.clear();
}

// Returns void so that a void method can report and leave in one statement, as in return
// setError(...).
void SourceListTree::setError(SourceListError code, const QString &message)
{
    mErrorCode = code;
    mErrorMessage = message;
}

// The comparison ignores case, so "Music" finds a section called "MUSIC", and the duplicate checks
// in the append and insert methods refuse the second spelling. Unlike GetSection, this leaves the
// error state alone.
SourceListItemPtr SourceListTree::findSection(const QString &name) const
{
    for (const auto &section : mRoot->Children)
        if (section->Name.compare(name, Qt::CaseInsensitive) == 0)
            return section;
    return nullptr;
}

// The rows follow only three item levels below a section; a node whose subtree would reach
// deeper would be counted by nothing and shift every later row, so it is refused.
bool SourceListTree::fitsDepth(const TavoSourceListItem &item, int level)
{
    // At level 2, a subtree depth of 1 gives 3 and is accepted, while a depth of 2 gives 4 and is
    // refused. On refusal the error is already set, so callers just return.
    if (level + item.SubtreeDepth() <= kMaxItemLevels)
        return true;
    setError(ErrBadLevelIndex, kTooDeep);
    return false;
}

// ---- Sections and rows ------------------------------------------------------------------

int SourceListTree::SectionCount()
{
    // Although it reads like a plain query, this clears the last error, and so does whatever calls
    // it, Rebuild and SectionWithNameExists included.
    ResetErrors();
    return int(mRoot->Children.size());
}

bool SourceListTree::SectionWithNameExists(const QString &name)
{
    if (SectionCount() == 0)
        return false;
    return findSection(name) != nullptr;
}

SourceListItemPtr SourceListTree::GetSection(const QString &name)
{
    ResetErrors();
    SourceListItemPtr section = findSection(name);
    if (!section)
        setError(ErrNoSuchSection, quoted(QStringLiteral("There is no section named "), name, QStringLiteral(".")));
    return section;
}

// Must follow every change to Children or to an expanded state, because m_rows is a copy that does
// not update itself. Row numbers obtained before the call may name other nodes afterwards.
void SourceListTree::Rebuild()
{
    // Held, not pointed at: clearing the rows may drop the last reference to a removed node.
    const SourceListItemPtr selected = rowItem(m_listIndex);
    const SourceListItemPtr cursor = rowItem(m_cursorRow);
    m_rows.clear();
    // SectionCount resets the error state here, so an error set before Rebuild does not survive
    // it. Failing paths therefore return without rebuilding.
    if (SectionCount() > 0)
        for (const auto &section : mRoot->Children)
            addRows(section, 0);
    // The selection and the keyboard's place stay on their nodes while those are shown.
    m_listIndex = rowOf(selected.get());
    // If two rows were added above a node at row 4, its hint is now 6 and the cursor follows it
    // there. A node that was removed or folded away gives -1.
    m_cursorRow = rowOf(cursor.get());
    onRowsChanged();
}

// Adds the node, then its subtree if it is expanded, so a parent directly precedes its shown
// descendants. Folding a node therefore shifts only the rows below it and leaves its own row
// number unchanged.
void SourceListTree::addRows(const SourceListItemPtr &node, int depth)
{
    if (!node)
        return;
    // Taken before the push, so the size is the index this node is about to get. rowOf depends on
    // it.
    node->m_rowHint = int(m_rows.size());
    m_rows.push_back(node);
    if (!node->Expanded())
        return;
    // Sections come in at depth 0, so a node at depth 3 still gets its row but its children are
    // not visited.
    if (depth >= kMaxItemLevels)
        return;
    for (const auto &child : node->Children)
        addRows(child, depth + 1);
}

TavoSourceListItem *SourceListTree::RowNode(int row) const
{
    // The temporary shared pointer ends here, but m_rows still holds the node. The raw pointer is
    // good until the rows are next rebuilt, so code that may trigger a rebuild should take rowItem
    // instead.
    return rowItem(row).get();
}

SourceListItemPtr SourceListTree::rowItem(int row) const
{
    return validPosition(row, m_rows.size()) ? m_rows[std::size_t(row)] : nullptr;
}

SourceListItemPtr SourceListTree::ItemAtRowNumber(int row)
{
    ResetErrors();
    if (!validPosition(row, m_rows.size())) {
        setError(ErrInvalidRow, QStringLiteral("ItemAtRowNumber: invalid row number"));
        return nullptr;
    }
    if (mRoot->Children.empty())
        return nullptr;
    return m_rows[std::size_t(row)];
}

// A node that is in the tree but hidden under a collapsed parent gives -1 with no error set; only
// a null item counts as an error.
int SourceListTree::RowNumberOfItem(const TavoSourceListItem *item)
{
    ResetErrors();
    if (!item) {
        setError(ErrInvalidRow, QStringLiteral("RowNumberOfItem: item = nil."));
        return -1;
    }
    return rowOf(item);
}

int SourceListTree::rowOf(const TavoSourceListItem *node) const
{
    if (!node)
        return -1;
    // The hint may be stale, since a node that loses its row keeps its old number. Comparing the
    // node now at that row with the one asked for exposes this, and makes the lookup constant time
    // instead of a search. The node is dereferenced, so it must still be alive.
    const int hint = node->m_rowHint;
    return RowNode(hint) == node ? hint : -1;
}

void SourceListTree::AppendSection(const QString &name, bool collapsible, bool allowChildDragReordering)
{
    ResetErrors();
    if (name.isEmpty())
        return setError(ErrEmptySectionName, QStringLiteral("Section names cannot be nil."));
    if (findSection(name))
        return setError(ErrDuplicateSection, QStringLiteral("Section names must be unique within a source list."));
    auto section = std::make_shared<TavoSourceListItem>();
    section->Name = name;
    section->Collapsible = collapsible;
    section->AllowChildDragReordering = allowChildDragReordering;
    section->SetExpanded(true);
    section->Level = 0;
    // Parent is a weak link, read elsewhere through lock(), so ownership runs only from parent to
    // child and no reference cycle forms.
    section->Parent = mRoot;
    section->Section = true;
    mRoot->Children.push_back(section);
    Rebuild();
    // For sections the last index is the position among the root's children, not a row number.
    mLastItemIndex = int(mRoot->Children.size()) - 1;
}

void SourceListTree::InsertEmptySection(const QString &name, int index, bool collapsible)
{
    ResetErrors();
    if (name.isEmpty())
        return setError(ErrEmptySectionName, QStringLiteral("Section names cannot be nil."));
    if (findSection(name))
        return setError(ErrDuplicateSection, QStringLiteral("Section names must be unique within a source list."));
    if (!validInsert(index, mRoot->Children.size()))
        return setError(ErrBadIndex, QStringLiteral("Cannot insert section as specified index is invalid."));
    auto section = std::make_shared<TavoSourceListItem>();
    section->Name = name;
    section->Collapsible = collapsible;
    section->SetExpanded(true);
    section->Parent = mRoot;
    section->Section = true;
    mRoot->Children.insert(mRoot->Children.begin() + index, section);
    Rebuild();
    mLastItemIndex = index;
}

// Takes an existing node, with any children it has, as a section. All checks run before the first
// write to the node, so a refused item comes back to the caller unmodified.
void SourceListTree::InsertSection(const SourceListItemPtr &item, int index)
{
    ResetErrors();
    if (!item)
        return setError(ErrNilItem, QStringLiteral("Unable to insert the passed item as item = nil."));
    if (item->Name.isEmpty())
        return setError(ErrEmptySectionName, QStringLiteral("Section names cannot be nil."));
    if (findSection(item->Name))
        return setError(ErrDuplicateSection, QStringLiteral("Section names must be unique within a source list."));
    if (!validInsert(index, mRoot->Children.size()))
        return setError(ErrBadIndex, QStringLiteral("Cannot insert section as specified index is invalid."));
    // As a section sits at level 0, it may bring up to three levels of items with it.
    if (!fitsDepth(*item, 0))
        return;
    item->Level = 0;
    item->Parent = mRoot;
    item->Section = true;
    mRoot->Children.insert(mRoot->Children.begin() + index, item);
    mLastItemIndex = index;
    Rebuild();
}

void SourceListTree::ExpandSection(const QString &name)
{
    ResetErrors();
    SourceListItemPtr section = findSection(name);
    if (!section)
        return setError(ErrNoSuchSection,
                        quoted(QStringLiteral("Unable to expand section "), name,
                               QStringLiteral(" as there is no section with this name in the source list.")));
    section->SetExpanded(true);
    Rebuild();
    // Raised even if the section was already expanded, since the old state is not compared.
    onExpandedSection(section);
}

void SourceListTree::CollapseSection(const QString &name)
{
    ResetErrors();
    SourceListItemPtr section = findSection(name);
    if (!section)
        return setError(ErrNoSuchSection,
                        quoted(QStringLiteral("Unable to collapse section "), name,
                               QStringLiteral(" as there is no section with this name in the source list.")));
    // Only collapsing is tied to this flag; ExpandSection works on a section that cannot be
    // collapsed.
    if (!section->Collapsible)
        return setError(ErrNotCollapsible,
                        quoted(QStringLiteral("Section "), name, QStringLiteral(" is not collapsible.")));
    section->SetExpanded(false);
    Rebuild();
    onCollapsedSection(section);
}

void SourceListTree::ExpandItemAtRow(int row)
{
    setExpandedAtRow(true, row);
}

void SourceListTree::CollapseItemAtRow(int row)
{
    setExpandedAtRow(false, row);
}

void SourceListTree::setExpandedAtRow(bool expand, int row)
{
    // The node is held because the row number is looked up before Rebuild while the event is
    // raised after it.
    SourceListItemPtr node = ItemAtRowNumber(row);
    if (node)
        node->SetExpanded(expand);
    Rebuild();
    if (node && node->Section)
        expand ? onExpandedSection(node) : onCollapsedSection(node);
}

void SourceListTree::RemoveSection(const QString &name)
{
    ResetErrors();
    auto &sections = mRoot->Children;
    auto it = std::find_if(sections.begin(), sections.end(),
                           [&](const SourceListItemPtr &s) { return s->Name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == sections.end())
        return setError(ErrNoSuchSection, quoted(QStringLiteral("Cannot remove section named "), name,
                                                 QStringLiteral(" as it does not exist in the source list.")));
    // Dropping the section drops its whole subtree unless a caller holds references. If the
    // selection was inside it, Rebuild finds no row for that node and sets it to -1.
    sections.erase(it);
    Rebuild();
}

void SourceListTree::Clear()
{
    // The root itself stays, so the tree can be filled again at once.
    mRoot->Children.clear();
    Rebuild();
}

// ---- Items by index -----------------------------------------------------------------------

void SourceListTree::AppendItem(const SourceListItemPtr &item, const QString &sectionName, int Level1Index,
                                int Level2Index)
{
    ResetErrors();
    if (!item)
        return setError(ErrNilItem, QStringLiteral("Unable to append the passed item as item = nil."));
    if (item->Name.isEmpty())
        return setError(ErrBadItemName, QStringLiteral("Invalid item name."));
    if (item->Icon.isNull())
        return setError(ErrNoIcon, QStringLiteral("You must specify an icon for this item."));
    // Both lookups reset the error state, which is why this method's own error is set only after
    // them.
    SourceListItemPtr section = SectionWithNameExists(sectionName) ? GetSection(sectionName) : nullptr;
    if (!section)
        return setError(ErrNoSuchSection,
                        quoted(QStringLiteral("Unable to append the passed item to the section named "), sectionName,
                               QStringLiteral(" as this section does not exist in the source list.")));
    SourceListItemPtr parent;
    // The indexes name the parent, with -1 for an unused level. (-1, -1) appends to the section,
    // (2, -1) to its third item, and (2, 0) to the first child of that third item.
    if (Level1Index == -1 && Level2Index == -1) {
        if (!fitsDepth(*item, 1))
            return;
        parent = section;
        item->Level = 1;
        item->Collapsible = true;
    } else {
        if (!validPosition(Level1Index, section->Children.size()))
            return setError(ErrBadLevelIndex, QStringLiteral("Invalid Level1Index parameter."));
        SourceListItemPtr level1 = section->Children[std::size_t(Level1Index)];
        if (Level2Index == -1) {
            parent = level1;
            item->Level = 2;
            item->Collapsible = true;
        } else {
            if (!validPosition(Level2Index, level1->Children.size()))
                return setError(ErrBadLevelIndex, QStringLiteral("Invalid Level2Index parameter."));
            parent = level1->Children[std::size_t(Level2Index)];
            item->Level = 3;
            // Level 3 is the deepest level, so there can be nothing below this item to fold.
            item->Collapsible = false;
        }
        item->Section = false;
        // Below level 1 the item is added as a leaf: children it brought along are dropped from
        // the caller's node. That keeps it within the depth limit without a call to fitsDepth.
        item->Children.clear();
    }
    item->Parent = parent;
    parent->Children.push_back(item);
    // Index among the new siblings, so the first item appended to an empty parent gives 0.
    mLastItemIndex = int(parent->Children.size()) - 1;
    Rebuild();
}

void SourceListTree::InsertItem(const SourceListItemPtr &item, const QString &sectionName, int Level1Index,
                                int Level2Index, int Level3Index)
{
    ResetErrors();
    SourceListItemPtr section = SectionWithNameExists(sectionName) ? GetSection(sectionName) : nullptr;
    if (!section)
        return setError(ErrNoSuchSection, quoted(QStringLiteral("Unable to insert item as the section named "),
                                                 sectionName, QStringLiteral(" does not exist in the source list.")));
    if (!item)
        return setError(ErrNilItem, QStringLiteral("Unable to insert the passed item as item = nil."));
    if (item->Name.isEmpty())
        return setError(ErrBadItemName, QStringLiteral("Unable to insert item as it's name is invalid"));
    SourceListItemPtr parent;
    int position = 0;
    int level = 1;
    // The last index that is not -1 is the insert position and may equal the child count; those
    // before it must name existing items. (2, -1, -1) inserts at 2 in the section, (0, 1, -1) at 1
    // under its first item, and (0, 1, 0) at the front of that item's second child. With
    // Level2Index at -1, Level3Index is not looked at.
    if (Level2Index == -1) {
        if (!validInsert(Level1Index, section->Children.size()))
            return setError(ErrBadIndex, QStringLiteral("Unable to insert item as Level1Index is invalid."));
        parent = section;
        position = Level1Index;
    } else {
        if (!validPosition(Level1Index, section->Children.size()))
            return setError(ErrBadLevelIndex, QStringLiteral("Invalid Level1Index."));
        SourceListItemPtr level1 = section->Children[std::size_t(Level1Index)];
        if (Level3Index == -1) {
            if (!validInsert(Level2Index, level1->Children.size()))
                return setError(ErrBadIndex, QStringLiteral("Unable to insert item as Level2Index is invalid."));
            parent = level1;
            position = Level2Index;
            level = 2;
        } else {
            if (!validPosition(Level2Index, level1->Children.size()))
                return setError(ErrNoItemAtIndex, QStringLiteral("There is no item at the specified Level2Index."));
            SourceListItemPtr level2 = level1->Children[std::size_t(Level2Index)];
            if (!validInsert(Level3Index, level2->Children.size()))
                return setError(ErrBadIndex, QStringLiteral("Unable to insert item as Level3Index is invalid."));
            parent = level2;
            position = Level3Index;
            level = 3;
        }
    }
    // Checked once the target level is known and before the item or the tree is touched.
    if (!fitsDepth(*item, level))
        return;
    item->Level = level;
    item->Parent = parent;
    parent->Children.insert(parent->Children.begin() + position, item);
    Rebuild();
}

void SourceListTree::RemoveItem(const QString &sectionName, int Level1Index, int Level2Index, int Level3Index)
{
    ResetErrors();
    SourceListItemPtr section = SectionWithNameExists(sectionName) ? GetSection(sectionName) : nullptr;
    if (!section)
        return setError(ErrNoSuchSection, quoted(QStringLiteral("Unable to remove item as the section named "),
                                                 sectionName, QStringLiteral(" does not exist in the source list.")));
    auto &level1s = section->Children;
    // Addresses work as in InsertItem, but the last index must also name an existing item, so one
    // equal to the child count is refused.
    if (Level2Index == -1) {
        if (!validPosition(Level1Index, level1s.size()))
            return setError(ErrNoItemAtIndex, QStringLiteral("There is no item at the specified Level1Index."));
        level1s.erase(level1s.begin() + Level1Index);
    } else {
        if (!validPosition(Level1Index, level1s.size()))
            return setError(ErrBadLevelIndex, QStringLiteral("Invalid Level1Index."));
        // A reference, not a copy, so that the erase below changes the tree itself.
        auto &level2s = level1s[std::size_t(Level1Index)]->Children;
        if (!validPosition(Level2Index, level2s.size()))
            return setError(ErrNoItemAtIndex, QStringLiteral("There is no item at the specified Level2Index."));
        if (Level3Index == -1) {
            level2s.erase(level2s.begin() + Level2Index);
        } else {
            auto &level3s = level2s[std::size_t(Level2Index)]->Children;
            if (!validPosition(Level3Index, level3s.size()))
                return setError(ErrNoItemAtIndex, QStringLiteral("There is no item at the specified Level3Index."));
            level3s.erase(level3s.begin() + Level3Index);
        }
    }
    Rebuild();
}

void SourceListTree::RemoveItem(const SourceListItemPtr &item)
{
    ResetErrors();
    if (!item)
        return setError(ErrNilItem, QStringLiteral("Unable to remove item from source list as item = nil."));
    if (item == mRoot)
        return setError(ErrRemoveRoot, QStringLiteral("You cannot remove the root item."));
    // The root's RemoveChild does the search and the removal, and its code tells an empty list
    // from an item that was not found.
    const SourceListError code = mRoot->RemoveChild(item.get());
    if (code == ErrNone) {
        Rebuild();
        return;
    }
    // No Rebuild on this path: nothing changed, and rebuilding would wipe the error set here.
    if (code == ErrEmptyList)
        setError(code, QStringLiteral("Unable to remove item as the source list is empty."));
    else
        setError(code, QStringLiteral("Unable to remove item as it is not present in the source list."));
}

void SourceListTree::ExpandItemAtIndex(bool withChildren, const QString &section, int Level1Index, int Level2Index)
{
    setExpandedAtIndex(true, withChildren, section, Level1Index, Level2Index);
}

void SourceListTree::CollapseItemAtIndex(bool withChildren, const QString &section, int Level1Index, int Level2Index)
{
    setExpandedAtIndex(false, withChildren, section, Level1Index, Level2Index);
}

// The path starts at a child of the section, so this changes items and not the section itself, and
// no expand or collapse event is raised.
void SourceListTree::setExpandedAtIndex(bool expand, bool withChildren, const QString &sectionName, int Level1Index,
                                        int Level2Index)
{
    ResetErrors();
    SourceListItemPtr section = SectionWithNameExists(sectionName) ? GetSection(sectionName) : nullptr;
    if (!section)
        return setError(ErrNoSuchSection, quoted(QStringLiteral("There is no section named "), sectionName,
                                                 QStringLiteral(" in the source list.")));
    if (!validPosition(Level1Index, section->Children.size()))
        return setError(ErrBadIndex, QStringLiteral("Invalid Level1Index."));
    SourceListItemPtr target = section->Children[std::size_t(Level1Index)];
    if (Level2Index != -1) {
        if (!validPosition(Level2Index, target->Children.size()))
            return setError(ErrBadIndex, QStringLiteral("Invalid Level1Index."));
        target = target->Children[std::size_t(Level2Index)];
    }
    target->SetExpanded(expand);
    // The descendants' states change too, including those hidden under a folded parent, before the
    // single Rebuild that shows the result.
    if (withChildren)
        expand ? target->ExpandChildren() : target->CollapseChildren();
    Rebuild();
}
