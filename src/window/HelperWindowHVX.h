#pragma once
// The base of every page shown in the main window. A page is a plain widget the main window
// embeds at its top-left corner and hides while other pages lie above it; it places its
// controls with a controls::AnchorLayout. Show(keep) pushes it, Close() pops it. Toolbar()
// hands the main window a new toolbar whose actions, named after their items ("tbrBack" …),
// become the window's toolbar items; clicks on them come back through ToolbarAction. GUI thread
// only; once shown, the main window owns the page and frees it when it leaves the stack.

#include "window/PageStack.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

class QAction;
class QToolBar;

class HelperWindowHVX : public QWidget, public core::StackPage {
    Q_OBJECT
public:
    explicit HelperWindowHVX(QWidget *parent = nullptr);

    bool ResizeAutomatically = true;
    bool EraseBackground = true;

    void Show(bool keep);
    void ShowModal(bool keep) { Show(keep); }
    void Close();

    // A new toolbar for the main window to take the items from, or null for none.
    virtual std::unique_ptr<QToolBar> Toolbar();
    virtual void ToolbarAction(QToolBar *toolbar, QAction *item);

    // Return on the page presses the button that has the focus, else the default button;
    // Escape presses the cancel button (each only while visible and enabled); null for none.
    void setDefaultButton(QPushButton *button) { m_defaultButton = button; }
    void setCancelButton(QPushButton *button) { m_cancelButton = button; }
    QPushButton *defaultButton() const { return m_defaultButton; }
    // The name of the toolbar item that Return presses when no control of the page takes it
    // (the page's forward command, as a wizard's default button); empty for none.
    virtual QString ForwardItem() const { return {}; }

    core::StackSize pageSize() const override;
    bool pageResizesWindow() const override { return ResizeAutomatically; }
    std::string pageTitle() const override;
    void placeInSight(bool inSight) override;
    void discard() override;

protected:
    // Raised once, after the view has opened in the main window.
    virtual void Open() {}
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_opened = false;
    QPointer<QPushButton> m_defaultButton;
    QPointer<QPushButton> m_cancelButton;
};
