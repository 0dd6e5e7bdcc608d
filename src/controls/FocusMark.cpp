#include "controls/FocusMark.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "controls/Contrast.h"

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
        QPen pen(markColour(), kFocusMarkWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        const qreal inset = kFocusMarkWidth / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }

private:
    // The palette's highlight, moved toward the text colour where it is too close to the ground
    // it is drawn on (a dark scheme's deep blue on a near-black window) to stand out at 3:1.
    QColor markColour() const
    {
        const QPalette &p = m_control->palette();
        const bool list = qobject_cast<QAbstractScrollArea *>(m_control) != nullptr;
        const QColor ground = p.color(list ? QPalette::Base : QPalette::Window);
        const QColor highlight = p.color(QPalette::Active, QPalette::Highlight);
        const QColor ink = p.color(list ? QPalette::Text : QPalette::WindowText);
        QColor mark = highlight;
        for (int step = 1; step <= 4 && ContrastRatio(mark, ground) < 3.0; ++step) {
            const auto mix = [step](int from, int to) { return from + (to - from) * step / 4; };
            mark = QColor(mix(highlight.red(), ink.red()), mix(highlight.green(), ink.green()),
                          mix(highlight.blue(), ink.blue()));
        }
        return mark;
    }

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
