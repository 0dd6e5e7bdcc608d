#include "window/MainWindowHVX.h"

#include "controls/AnchorLayout.h"
#include "controls/FocusMark.h"
#include "core/AppHelper.h"
#include "platform/Ui.h"
#include "window/HelperWindowHVX.h"
#include "window/MainWindowHVXToolbar.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QToolButton>

#include <utility>

namespace {
MainWindowHVX *g_instance = nullptr;
constexpr int kSeparatorHeight = 4;
constexpr int kMaximumSize = 32000;
} // namespace

MainWindowHVX::MainWindowHVX()
    : m_toolbar(new MainWindowHVXToolbar(this)), m_separator(new QFrame), m_content(new QWidget), m_stack(*this)
{
    if (!g_instance)
        g_instance = this;
    setObjectName("MainWindowHVX");
    setWindowTitle("Untitled");
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    setUnifiedTitleAndToolBarOnMac(true);
    connect(m_toolbar, &QToolBar::actionTriggered, this, &MainWindowHVX::MainToolbar_Action);

    setCentralWidget(m_content);
    m_pages = new controls::AnchorLayout(m_content, {kInitialWidth, kInitialHeight});
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_pages->add(m_separator, {0, 0, kInitialWidth, kSeparatorHeight},
                 controls::Lock::Left | controls::Lock::Top | controls::Lock::Right);
    m_separator->setVisible(false);

    setMaximumSize(kMaximumSize, kMaximumSize);
    setContentSize({kInitialWidth, kInitialHeight});
    setMinimumContentSize({64, 64});
    show();
    // Open: the program's name becomes the title.
    setWindowTitle(QString::fromStdString(programName()));
    m_built = true;
}

MainWindowHVX::~MainWindowHVX()
{
    if (g_instance == this)
        g_instance = nullptr;
}

MainWindowHVX &MainWindowHVX::instance()
{
    ui::assertGuiThread();
    if (!g_instance)
        new MainWindowHVX; // lives for the run; its destructor clears the accessor
    return *g_instance;
}

bool MainWindowHVX::exists()
{
    return g_instance != nullptr;
}

void MainWindowHVX::Push(HelperWindowHVX *page, bool keep)
{
    ui::assertGuiThread();
    m_stack.Push(page, keep);
    if (isZoomed())
        fillWithTopPage();
    focusTopPage();
}

void MainWindowHVX::Pop()
{
    ui::assertGuiThread();
    m_stack.Pop();
    if (isZoomed())
        fillWithTopPage();
    focusTopPage();
}

bool MainWindowHVX::isZoomed() const
{
    return windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

void MainWindowHVX::fillWithTopPage()
{
    HelperWindowHVX *page = topPage();
    if (!page)
        return;
    // A maximised window keeps its size from page to page: the page fills it, and stretches or
    // shrinks with it from here on, down to its own size when the window is restored.
    const QSize content = m_content->size();
    m_pages->rebase(page, QRect(QPoint(0, 0), content), content, controls::kLockAll);
}

void MainWindowHVX::Lock()
{
    HelperWindowHVX *page = topPage();
    if (!page || m_pages->locksOf(page) == controls::kLockAll)
        return;
    // From here on the page keeps the distance to every edge it had before the user's resize
    // began: it stretches and shrinks with the window, and a restored window gives it back
    // exactly its place.
    m_pages->rebase(page, m_pages->placeOf(page, m_settledContent), m_settledContent, controls::kLockAll);
}

HelperWindowHVX *MainWindowHVX::topPage() const
{
    return static_cast<HelperWindowHVX *>(m_stack.top());
}

void MainWindowHVX::MainToolbar_Action(QAction *item)
{
    HelperWindowHVX *page = topPage();
    if (!page)
        return;
    ui::guard([&] { page->ToolbarAction(m_toolbar, item); });
}

void MainWindowHVX::CloneToolbar(std::unique_ptr<QToolBar> toolbar)
{
    const QList<QAction *> old = m_toolbar->actions();
    const QList<QAction *> items = toolbar->actions();
    // The same item objects move over; the previous page's items stand in front and go after.
    for (QAction *item : items)
        m_toolbar->addAction(item);
    for (QAction *item : old) {
        if (!items.contains(item))
            m_toolbar->removeAction(item);
    }
    // Every command is in the Tab order and shows when it has the keyboard; a click leaves the
    // focus where it was, as toolbar buttons do on the desktop.
    for (QAction *item : items) {
        if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(item))) {
            button->setFocusPolicy(Qt::TabFocus);
            controls::ShowFocusMark(button);
        }
    }
    toolbar->hide();
    toolbar->setParent(this);
    m_itemSource = std::move(toolbar); // frees the previous holder and the items it owned
}

void MainWindowHVX::applyToolbarOf(core::StackPage &stackPage)
{
    auto &page = static_cast<HelperWindowHVX &>(stackPage);
    std::unique_ptr<QToolBar> toolbar = page.Toolbar();
    m_toolbar->setVisible(toolbar != nullptr);
    m_separator->setVisible(toolbar != nullptr);
    if (toolbar)
        CloneToolbar(std::move(toolbar));
}

QSize MainWindowHVX::chrome()
{
    // A menu bar attached to the shown window would be shown only at the next layout pass;
    // show it now so that the size measured below already has room for it.
    if (QWidget *menu = menuWidget(); menu && menu->isHidden() && !menu->testAttribute(Qt::WA_WState_ExplicitShowHide))
        menu->show();
    // A toolbar shown again (after a page without one) asks for its room only through a posted
    // layout request; measure with the layout redone now, or the page comes up that much short.
    if (layout()) {
        layout()->invalidate();
        layout()->activate();
    }
    // Before the first layout the content area still has Qt's default size; then there is
    // nothing to add yet.
    const QSize extra = size() - m_content->size();
    return {std::max(0, extra.width()), std::max(0, extra.height())};
}

core::StackSize MainWindowHVX::contentSize() const
{
    return {m_content->width(), m_content->height()};
}

void MainWindowHVX::setContentSize(core::StackSize size)
{
    if (isZoomed()) {
        // The page's size is for the window once it is restored.
        m_restoredContent = QSize(size.width, size.height);
        return;
    }
    const QSize target = QSize(size.width, size.height) + chrome();
    m_expectedSize = target;
    const bool wasSizing = std::exchange(m_sizing, true);
    resize(target);
    if (layout())
        layout()->activate();
    m_sizing = wasSizing;
    m_settledContent = m_content->size();
}

void MainWindowHVX::setMinimumContentSize(core::StackSize size)
{
    if (isZoomed()) {
        m_restoredMinimum = QSize(size.width, size.height);
        return;
    }
    // A larger minimum grows the window at once: that resize is ours too.
    const bool wasSizing = std::exchange(m_sizing, true);
    setMinimumSize(QSize(size.width, size.height) + chrome());
    m_sizing = wasSizing;
}

void MainWindowHVX::embed(core::StackPage &stackPage)
{
    auto &page = static_cast<HelperWindowHVX &>(stackPage);
    const core::StackSize own = page.pageSize();
    page.resize(own.width, own.height);
    // At the top-left corner with its own size, whatever the window's size; it stretches with
    // the window once a resize by the user locks it.
    m_pages->add(&page, QRect(QPoint(0, 0), page.size()), {});
    m_settledContent = m_content->size();
    m_pages->rebase(&page, QRect(QPoint(0, 0), page.size()), m_settledContent, {});
    page.show();
    m_separator->raise();
}

void MainWindowHVX::focusTopPage()
{
    HelperWindowHVX *page = topPage();
    if (!page)
        return;
    // The first control of the page that takes Tab gets the focus, so that the keyboard starts
    // on the page the user sees; the page's default button still answers Return.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    page->setFocus(Qt::OtherFocusReason);
}

void MainWindowHVX::setTitle(const std::string &title)
{
    setWindowTitle(QString::fromStdString(title));
}

std::string MainWindowHVX::programName() const
{
    return core::AppHelper::Name();
}

void MainWindowHVX::closeWindow()
{
    close();
}

void MainWindowHVX::closeEvent(QCloseEvent *event)
{
    event->accept();
    // A copy: the handler may replace itself while it runs.
    if (const auto handler = m_closeHandler)
        ui::guard(handler);
}

void MainWindowHVX::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || isZoomed())
        return;
    // Restored: the window takes the size of the page that came while it was maximised, once
    // the window system has given back the size it had before.
    if (!m_restoredMinimum.isValid() && !m_restoredContent.isValid())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isZoomed())
                return;
            if (m_restoredMinimum.isValid())
                setMinimumContentSize({m_restoredMinimum.width(), m_restoredMinimum.height()});
            if (m_restoredContent.isValid())
                setContentSize({m_restoredContent.width(), m_restoredContent.height()});
            m_restoredMinimum = m_restoredContent = QSize();
        },
        Qt::QueuedConnection);
}

void MainWindowHVX::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (!m_built)
        return; // still being built
    // Our own sizing for a page (now, or confirmed later by the window system) is not a live
    // resize by the user.
    if (event->size() == m_expectedSize)
        m_expectedSize = {};
    else if (!m_sizing)
        Resizing();
    m_settledContent = m_content->size();
}

QAction *MainWindowHVX::toolbarItem(const QString &name) const
{
    for (QAction *item : m_toolbar->actions()) {
        if (!name.isEmpty() && item->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

void MainWindowHVX::keyPressEvent(QKeyEvent *event)
{
    // Keys that neither a control nor the page took end here.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && enter) {
        // The focused command answers Return as Space does; else the page's forward command,
        // as a wizard's default button.
        auto *focused = qobject_cast<QToolButton *>(focusWidget());
        if (focused && focused->parentWidget() == m_toolbar && focused->hasFocus()) {
            if (focused->isEnabled())
                focused->click();
            return;
        }
        HelperWindowHVX *page = topPage();
        QAction *forward = page ? toolbarItem(page->ForwardItem()) : nullptr;
        if (forward && forward->isEnabled() && forward->isVisible()) {
            forward->trigger();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindowHVX::Resizing()
{
    Lock();
    if (m_repaint.step({width(), height()}))
        update();
}
