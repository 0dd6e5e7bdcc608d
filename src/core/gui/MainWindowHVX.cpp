#include "core/gui/MainWindowHVX.h"

#include "core/AppHelper.h"
#include "core/gui/HelperWindowHVX.h"
#include "core/gui/MainWindowHVXToolbar.h"
#include "platform/Ui.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLayout>
#include <QResizeEvent>

namespace {
MainWindowHVX *g_instance = nullptr;
constexpr int kSeparatorHeight = 4;
constexpr int kMaximumSize = 32000;
} // namespace

MainWindowHVX::MainWindowHVX()
    : m_toolbar(new MainWindowHVXToolbar(this)), m_separator(new QFrame), m_content(new QWidget),
      m_stack(*this)
{
    if (!g_instance)
        g_instance = this;
    setObjectName("MainWindowHVX");
    setWindowTitle("Untitled");
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    setUnifiedTitleAndToolBarOnMac(true);
    connect(m_toolbar, &QToolBar::actionTriggered, this, &MainWindowHVX::MainToolbar_Action);

    setCentralWidget(m_content);
    m_content->installEventFilter(this);
    m_separator->setParent(m_content);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_separator->setGeometry(0, 0, kInitialWidth, kSeparatorHeight);
    m_separator->setVisible(false);

    setMaximumSize(kMaximumSize, kMaximumSize);
    setContentSize({kInitialWidth, kInitialHeight});
    setMinimumContentSize({64, 64});
    show();
    // Open: the program's name becomes the title; the toolbar gets its layout holder.
    setWindowTitle(QString::fromStdString(programName()));
    mFlexibleToolbar = std::make_unique<FlexibleSpaceToolbar>(m_toolbar);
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
        new MainWindowHVX;  // lives for the run; its destructor clears the accessor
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
}

void MainWindowHVX::Pop()
{
    ui::assertGuiThread();
    m_stack.Pop();
}

void MainWindowHVX::Lock()
{
    if (auto *page = topPage())
        page->LockLeft = page->LockTop = page->LockRight = page->LockBottom = true;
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
    mFlexibleToolbar->Resize();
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
    toolbar->hide();
    toolbar->setParent(this);
    m_itemSource = std::move(toolbar);  // frees the previous holder and the items it owned
    mFlexibleToolbar = std::make_unique<FlexibleSpaceToolbar>(m_toolbar);
    mFlexibleToolbar->Resize();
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
    if (layout())
        layout()->activate();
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
    const QSize target = QSize(size.width, size.height) + chrome();
    m_expectedSize = target;
    resize(target);
    if (layout())
        layout()->activate();
}

void MainWindowHVX::setMinimumContentSize(core::StackSize size)
{
    setMinimumSize(QSize(size.width, size.height) + chrome());
}

void MainWindowHVX::embed(core::StackPage &stackPage)
{
    auto &page = static_cast<HelperWindowHVX &>(stackPage);
    const QSize own = page.size();
    page.setParent(m_content);
    page.setGeometry(0, 0, own.width(), own.height());
    page.show();
    m_separator->raise();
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

void MainWindowHVX::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (!mFlexibleToolbar)
        return;  // still being built
    mFlexibleToolbar->Resize();
    if (event->size() == m_expectedSize) {
        m_expectedSize = {};  // our own sizing for a page, not a live resize by the user
        return;
    }
    Resizing();
}

void MainWindowHVX::Resizing()
{
    Lock();
    if (m_repaint.step({width(), height()})) {
        ++m_liveRepaints;
        update();
    }
}

bool MainWindowHVX::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        if (resize->oldSize().isValid()) {
            m_separator->resize(resize->size().width(), kSeparatorHeight);
            for (QObject *child : m_content->children()) {
                if (auto *page = qobject_cast<HelperWindowHVX *>(child))
                    page->followAnchors(resize->oldSize(), resize->size());
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
