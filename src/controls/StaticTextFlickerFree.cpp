#include "controls/StaticTextFlickerFree.h"

#include <QPainter>
#include <QTextLayout>

StaticTextFlickerFree::StaticTextFlickerFree(QWidget *parent, bool doubleBuffer)
    : DoubleBufferCanvas(parent, doubleBuffer)
{
}

void StaticTextFlickerFree::SetText(const QString &text)
{
    mText = text;
    Redraw();
}

void StaticTextFlickerFree::Paint(QPainter &g)
{
    if (mText.isEmpty())
        return;
    // Drawn on the palette's window colour, so written in the palette's text colour: readable
    // in a light and a dark palette alike.
    g.setPen(palette().color(QPalette::WindowText));
    g.setFont(font());
    // Wrapped at the control's width with the first baseline at 15; the control's height
    // decides how many lines show.
    QTextLayout layout(mText, font(), g.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        if (first) {
            y = 15 - line.ascent();
            first = false;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (y - line.height() > height())
            break;
    }
    layout.endLayout();
    layout.draw(&g, QPointF(0, 0));
}
