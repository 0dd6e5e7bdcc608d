#include "controls/PageToolbar.h"

#include "controls/Icons.h"

#include <QAction>
#include <QKeySequence>
#include <QSizePolicy>
#include <QWidgetAction>

namespace controls {
namespace {

// One spacer widget per toolbar the item is shown in, so the same item can move from the page's
// toolbar to the main window's.
class FlexibleSpaceAction : public QWidgetAction {
public:
    using QWidgetAction::QWidgetAction;

protected:
    QWidget *createWidget(QWidget *parent) override
    {
        auto *space = new QWidget(parent);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        space->setFocusPolicy(Qt::NoFocus);
        return space;
    }
};

} // namespace

PageToolbar::PageToolbar() : m_toolbar(std::make_unique<QToolBar>()) {}

QAction *PageToolbar::AddButton(const QString &name, const QString &caption, const QString &iconName)
{
    auto *item = new QAction(caption, m_toolbar.get());
    item->setObjectName(name);
    if (!iconName.isEmpty())
        item->setIcon(Icons::Icon(iconName));
    item->setEnabled(true);
    // The desktop's keys for going back and for stopping, the same on every page.
    if (name.compare(QLatin1String("tbrBack"), Qt::CaseInsensitive) == 0)
        item->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)});
    else if (name.compare(QLatin1String("tbrStop"), Qt::CaseInsensitive) == 0)
        item->setShortcut(QKeySequence(Qt::Key_Escape));
    m_toolbar->addAction(item);
    return item;
}

QAction *PageToolbar::AddFlexibleSpace(const QString &name)
{
    auto *space = new FlexibleSpaceAction(m_toolbar.get());
    space->setObjectName(name);
    space->setText(QStringLiteral("Untitled"));
    m_toolbar->addAction(space);
    return space;
}

bool IsItem(const QAction *item, const char *name)
{
    return item && item->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace controls
