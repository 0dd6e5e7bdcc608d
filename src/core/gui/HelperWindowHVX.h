#pragma once
// The base of every page shown in the main window. A page is a plain widget the main window
// embeds at its top-left corner; Show(keep) pushes it, Close() pops it. Toolbar() hands the
// main window a new toolbar whose actions, named after their items ("tbrBack" …), become the
// window's toolbar items; clicks on them come back through ToolbarAction. GUI thread only; once
// shown, the main window owns the page and frees it when it leaves the stack.

#include "core/gui/PageStack.h"

#include <QWidget>

#include <memory>

class QAction;
class QToolBar;

class HelperWindowHVX : public QWidget, public core::StackPage {
    Q_OBJECT
public:
    explicit HelperWindowHVX(QWidget *parent = nullptr);

    bool ResizeAutomatically = true;
    // Edge anchors: a locked edge keeps its distance to the window's edge when the window resizes.
    bool LockLeft = false, LockTop = false, LockRight = false, LockBottom = false;
    bool EraseBackground = true;

    void Show(bool keep);
    void ShowModal(bool keep) { Show(keep); }
    void Close();

    // A new toolbar for the main window to take the items from, or null for none.
    virtual std::unique_ptr<QToolBar> Toolbar();
    virtual void ToolbarAction(QToolBar *toolbar, QAction *item);

    // Follows the window's content area from oldSize to newSize as the anchors say.
    void followAnchors(QSize oldSize, QSize newSize);

    core::StackSize pageSize() const override;
    bool pageResizesWindow() const override { return ResizeAutomatically; }
    std::string pageTitle() const override;
    void placeInSight(bool inSight) override;
    void discard() override;

    static constexpr int kOutOfSightLeft = -100000;

protected:
    // Raised once, after the view has opened in the main window.
    virtual void Open() {}
    void showEvent(QShowEvent *event) override;

private:
    bool m_opened = false;
};
