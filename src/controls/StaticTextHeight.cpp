/*
 * Word-wraps the label's text in a box of its width and practically unlimited height, then
 * measures the result.
 */
#include "controls/StaticTextHeight.h"

#include <QFontMetrics>
#include <QLabel>

namespace StaticTextHeight {

int ReturnStaticTextHeight(const QLabel &label)
{
    const QFontMetrics metrics(label.font());
    const QRect bounds(0, 0, label.width(), 1000000);
    return metrics.boundingRect(bounds, Qt::TextWordWrap, label.text()).height();
}

} // namespace StaticTextHeight
