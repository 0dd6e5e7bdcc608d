#include "window/HelperWindowHVX.h"

#include "controls/AnchorLayout.h"
#include "window/MainWindowHVX.h"

#include <QKeyEvent>
#include <QToolBar>

HelperWindowHVX::HelperWindowHVX(QWidget *parent) : QWidget(parent) {}

void HelperWindowHVX::Show(bool keep)
{
    MainWindowHVX::instance().Push(this, keep);
}

void HelperWindowHVX::Close()
{
    // Pop frees this page (later, from the event loop), so a page may close itself from its own
    // toolbar handler.
    MainWindowHVX::instance().Pop();
}

std::unique_ptr<QToolBar> HelperWindowHVX::Toolbar()
{
    return nullptr;
}

void HelperWindowHVX::ToolbarAction(QToolBar *, QAction *) {}

void HelperWindowHVX::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    EraseBackground = false;
    Open();
}

void HelperWindowHVX::keyPressEvent(QKeyEvent *event)
{
    // Keys a control of the page did not take (a button without focus, a read-only text) end
    // here.
    const auto usable = [](QPushButton *button) { return button && button->isVisible() && button->isEnabled(); };
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && enter) {
        // As in a dialog: the button that has the focus answers Return, else the default one.
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        QPushButton *target = usable(focused) && focused->hasFocus() ? focused : m_defaultButton.data();
        if (usable(target)) {
            target->click();
            return;
        }
    }
    if (plain && event->key() == Qt::Key_Escape && usable(m_cancelButton)) {
        m_cancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

core::StackSize HelperWindowHVX::pageSize() const
{
    // Its own size, or more where a control grew to its text in a larger font.
    QSize size = this->size();
    if (const auto *layout = controls::AnchorLayout::of(this))
        size = size.expandedTo(layout->neededSize());
    return {size.width(), size.height()};
}

std::string HelperWindowHVX::pageTitle() const
{
    return windowTitle().toStdString();
}

void HelperWindowHVX::placeInSight(bool inSight)
{
    setVisible(inSight);
}

void HelperWindowHVX::discard()
{
    close();
    deleteLater();
}
