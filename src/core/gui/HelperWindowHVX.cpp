#include "core/gui/HelperWindowHVX.h"

#include "core/gui/MainWindowHVX.h"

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
    // A freshly opened page keeps its own size until the next live resize locks it.
    EraseBackground = false;
    LockBottom = LockTop = LockLeft = LockRight = false;
    Open();
}

void HelperWindowHVX::followAnchors(QSize oldSize, QSize newSize)
{
    const int dw = newSize.width() - oldSize.width();
    const int dh = newSize.height() - oldSize.height();
    QRect r = geometry();
    if (LockRight && LockLeft)
        r.setWidth(r.width() + dw);
    else if (LockRight)
        r.moveLeft(r.left() + dw);
    if (LockBottom && LockTop)
        r.setHeight(r.height() + dh);
    else if (LockBottom)
        r.moveTop(r.top() + dh);
    if (r != geometry())
        setGeometry(r);
}

core::StackSize HelperWindowHVX::pageSize() const
{
    return {width(), height()};
}

std::string HelperWindowHVX::pageTitle() const
{
    return windowTitle().toStdString();
}

void HelperWindowHVX::placeInSight(bool inSight)
{
    move(inSight ? 0 : kOutOfSightLeft, y());
}

void HelperWindowHVX::discard()
{
    close();
    deleteLater();
}
