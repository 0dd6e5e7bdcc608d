#pragma once
// The main window's page stack as a plain algorithm, apart from the widgets, so its rules (keep
// flags, toolbar hand-over, window sizing, titles) are tested without a screen. MainWindowHVX
// implements StackWindow over Qt; HelperWindowHVX implements StackPage. GUI thread only.

#include <optional>
#include <string>
#include <vector>

namespace core {

struct StackSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const StackSize &, const StackSize &) = default;
};

// What the stack needs of a page.
class StackPage {
public:
    virtual ~StackPage() = default;
    virtual StackSize pageSize() const = 0;
    virtual bool pageResizesWindow() const = 0; // ResizeAutomatically
    virtual std::string pageTitle() const = 0;  // empty when the page never set one
    // Shown as the top page, or hidden beneath the pages above it: a hidden page is out of
    // sight and out of the keyboard's reach (Tab never lands in it).
    virtual void placeInSight(bool inSight) = 0;
    // The page has left the stack for good: close its view and free it.
    virtual void discard() = 0;
};

// What the stack needs of the window that shows the pages.
class StackWindow {
public:
    virtual ~StackWindow() = default;
    // Asks the page for its toolbar: with one, shows the toolbar and separator and hands the
    // items over; without one, hides both and leaves the items as they are.
    virtual void applyToolbarOf(StackPage &page) = 0;
    virtual StackSize contentSize() const = 0;
    // The stack sets the minimum before the size, so that a window may shrink to a smaller
    // page: a size below the old minimum would be clamped to it.
    virtual void setContentSize(StackSize size) = 0;
    virtual void setMinimumContentSize(StackSize size) = 0;
    // Opens the page's view at left 0, top 0 with its own size.
    virtual void embed(StackPage &page) = 0;
    virtual void setTitle(const std::string &title) = 0;
    virtual std::string programName() const = 0;
    virtual void closeWindow() = 0;
};

class PageStack {
public:
    explicit PageStack(StackWindow &window) : m_window(window) {}

    // Throws platform::NilObjectException for a null page, before anything changes.
    void Push(StackPage *page, bool keep);
    // Removes the top page and the transient pages directly below it; frees what it removed.
    void Pop();

    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    StackPage *top() const { return m_entries.empty() ? nullptr : m_entries.back().page; }
    const std::vector<StackPage *> pages() const;

private:
    struct Entry {
        StackPage *page;
        StackSize size;
        bool keep;
    };
    StackWindow &m_window;
    std::vector<Entry> m_entries;
};

// Repaints during a live resize only once width plus height has moved by more than 5 pixels
// since the last repaint; the first step of the run only records the sum.
class LiveResizeRepaint {
public:
    static constexpr int kThresholdPixels = 5;
    bool step(StackSize size);

private:
    std::optional<int> m_lastSum;
};

} // namespace core
