/*
 * Keeps the pages in a vector, top at the back, and drives the window through its interface. A
 * push settles toolbar and size before embedding the page and hiding the one below; a pop restores
 * them for the page it uncovers. The repaint check is separate and remembers only its last sum.
 */
#include "window/PageStack.h"

#include "platform/Exceptions.h"

#include <cstdlib>

namespace core {

void PageStack::Push(StackPage *page, bool keep)
{
    if (!page)
        throw platform::NilObjectException("Push without a page");
    // Measured once and stored: Pop gives the window this size back, not a newer measurement.
    const StackSize pageSize = page->pageSize();
    m_window.applyToolbarOf(*page);
    if (page->pageResizesWindow()) {
        m_window.setMinimumContentSize(pageSize);
        m_window.setContentSize(pageSize);
    } else {
        // The window only grows to fit the page; its minimum stays.
        StackSize grown = m_window.contentSize();
        // Content of 300 by 200 and a page of 250 by 400 give 300 by 400.
        grown.width = std::max(grown.width, pageSize.width);
        grown.height = std::max(grown.height, pageSize.height);
        if (!(grown == m_window.contentSize()))
            m_window.setContentSize(grown);
    }
    m_window.embed(*page);
    if (!m_entries.empty())
        m_entries.back().page->placeInSight(false);
    m_entries.push_back({page, pageSize, keep});
}

void PageStack::Pop()
{
    if (m_entries.empty())
        return;
    std::vector<StackPage *> removed;
    // The top page goes whatever its flag. With A kept and B and C not, popping C also removes B
    // and uncovers A.
    do {
        removed.push_back(m_entries.back().page);
        m_entries.pop_back();
    } while (!m_entries.empty() && !m_entries.back().keep);

    if (m_entries.empty()) {
        m_window.closeWindow();
    } else {
        const Entry &back = m_entries.back();
        m_window.applyToolbarOf(*back.page);
        back.page->placeInSight(true);
        const std::string title = back.page->pageTitle();
        m_window.setTitle(title.empty() ? m_window.programName() : title);
        if (back.page->pageResizesWindow()) {
            m_window.setMinimumContentSize(back.size);
            m_window.setContentSize(back.size);
        }
    }
    // Freed last: the new top's toolbar items are in place before the old ones go.
    for (StackPage *page : removed)
        page->discard();
}

const std::vector<StackPage *> PageStack::pages() const
{
    std::vector<StackPage *> out;
    for (const Entry &e : m_entries)
        out.push_back(e.page);
    return out;
}

bool LiveResizeRepaint::step(StackSize size)
{
    const int sum = size.width + size.height;
    if (!m_lastSum) {
        m_lastSum = sum;
        return false;
    }
    // From a sum of 800, 805 gives no repaint; 806 does and becomes the new base.
    if (std::abs(sum - *m_lastSum) <= kThresholdPixels)
        return false;
    m_lastSum = sum;
    return true;
}

} // namespace core
