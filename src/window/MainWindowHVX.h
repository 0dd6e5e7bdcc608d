#pragma once
// The one main window: a menu bar, one toolbar whose items belong to the top page, and a content
// area where the pages lie on a stack (PageStack). Created on first use of instance() and kept
// for the run. Closing it asks the application to quit through the handler the application sets.
// GUI thread only.

#include "window/PageStack.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class HelperWindowHVX;
class MainWindowHVXToolbar;
class QAction;
class QFrame;
namespace controls {
class AnchorLayout;
}

class MainWindowHVX : public QMainWindow, private core::StackWindow {
    Q_OBJECT
public:
    MainWindowHVX();
    ~MainWindowHVX() override;

    // The window, created (and shown) the first time it is asked for.
    static MainWindowHVX &instance();
    static bool exists();

    void Push(HelperWindowHVX *page, bool keep);
    void Pop();
    // Makes the top page stretch with the window from now on.
    void Lock();

    MainWindowHVXToolbar *MainToolbar() const { return m_toolbar; }
    QFrame *Separator1() const { return m_separator; }
    HelperWindowHVX *topPage() const;
    std::size_t pageCount() const { return m_stack.size(); }
    QWidget *contentArea() const { return m_content; }

    // What closing the window does (the application's quit road). Without one the window
    // just closes.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

    static constexpr int kInitialWidth = 156;
    static constexpr int kInitialHeight = 158;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void MainToolbar_Action(QAction *item);
    void CloneToolbar(std::unique_ptr<QToolBar> toolbar);
    void Resizing();

    void applyToolbarOf(core::StackPage &page) override;
    core::StackSize contentSize() const override;
    void setContentSize(core::StackSize size) override;
    void setMinimumContentSize(core::StackSize size) override;
    void embed(core::StackPage &page) override;
    void setTitle(const std::string &title) override;
    std::string programName() const override;
    void closeWindow() override;
    QSize chrome();
    void focusTopPage();
    QAction *toolbarItem(const QString &name) const;
    // Maximised or full screen: the program never sizes the window then.
    bool isZoomed() const;
    void fillWithTopPage();

    MainWindowHVXToolbar *m_toolbar;
    QFrame *m_separator;
    QWidget *m_content;
    controls::AnchorLayout *m_pages; // the content area's layout: the separator and the pages
    std::unique_ptr<QToolBar> m_itemSource;
    bool m_built = false; // the constructor has run; resizes before that are its own
    core::PageStack m_stack;
    core::LiveResizeRepaint m_repaint;
    QSize m_expectedSize;
    bool m_sizing = false; // inside our own sizing of the window
    // The content area's size after the last resize, the program's or the user's: a page locked
    // by the next resize keeps the distances to the edges it had at this size.
    QSize m_settledContent;
    // The sizes pages asked for while the window was maximised, applied when it is restored.
    QSize m_restoredContent, m_restoredMinimum;
    std::function<void()> m_closeHandler;
};
