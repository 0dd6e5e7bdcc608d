#include "controls/FocusMark.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace controls {
namespace {

// Lies over the control (over a scroll area's viewport, so scrolling never moves it), takes no
// input and paints only the frame; what lies beneath shows through.
class FocusMarkOverlay : public QWidget {
public:
    explicit FocusMarkOverlay(QWidget *control) : QWidget(control), m_control(control)
    {
        setObjectName(QStringLiteral("FocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        control->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control) {
            switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::LayoutRequest:
                follow();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kFocusMarkWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        const qreal inset = kFocusMarkWidth / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }

private:
    void follow()
    {
        const auto *area = qobject_cast<QAbstractScrollArea *>(m_control);
        setGeometry(area && area->viewport() ? area->viewport()->geometry() : m_control->rect());
        setVisible(m_control->hasFocus());
        raise();
        update();
    }

    QWidget *m_control;
};

} // namespace

void ShowFocusMark(QWidget *control)
{
    if (control && !control->findChild<QWidget *>(QStringLiteral("FocusMark"), Qt::FindDirectChildrenOnly))
        new FocusMarkOverlay(control);
}

} // namespace controls
