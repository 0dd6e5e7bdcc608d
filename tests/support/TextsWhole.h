#pragma once
// Whether every text a widget shows is whole in the current font: each label, button, toolbar
// command, progress line and column header has room for its text (a header's sorted column for
// the sort mark too), and each control lies inside the page or window that shows it. GUI tests
// only.

#include "controls/StaticTextFlickerFree.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolButton>
#include <gtest/gtest.h>

namespace support {

inline void expectTextsWhole(QWidget *top)
{
    QList<QWidget *> shown = top->findChildren<QWidget *>();
    for (QWidget *widget : shown) {
        if (!widget->isVisibleTo(top))
            continue;
        const QString name = widget->objectName() + " " + widget->metaObject()->className();
        SCOPED_TRACE(name.toStdString());
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty()) {
            SCOPED_TRACE(label->text().toStdString());
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height());
            } else {
                EXPECT_LE(label->sizeHint().width(), label->width());
            }
            EXPECT_GE(room.height(), label->fontMetrics().height() - 2);
        } else if (auto *tool = qobject_cast<QToolButton *>(widget); tool && !tool->text().isEmpty()) {
            SCOPED_TRACE(tool->text().toStdString());
            EXPECT_LE(tool->sizeHint().width(), tool->width());
            EXPECT_LE(tool->sizeHint().height(), tool->height());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty()) {
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_LE(button->sizeHint().width(), button->width());
        } else if (auto *line = qobject_cast<StaticTextFlickerFree *>(widget); line && !line->Text().isEmpty()) {
            SCOPED_TRACE(line->Text().toStdString());
            EXPECT_LE(line->fontMetrics().horizontalAdvance(line->Text().trimmed()), line->width());
            EXPECT_GE(line->height(), line->fontMetrics().height() - 2);
        } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            for (int column = 0; column < header->count(); ++column) {
                const QString title = header->model()->headerData(column, header->orientation()).toString();
                if (title.trimmed().isEmpty()) // the two narrow columns have no title
                    continue;
                SCOPED_TRACE(title.toStdString());
                // The title, and the sort mark beside it in the sorted column, as the header
                // measures them.
                const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
                QStyleOptionHeader option;
                option.initFrom(header);
                option.text = title;
                option.sortIndicator = sorted ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
                const QSize needed =
                    header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
                const int mark =
                    sorted ? needed.height() + header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header)
                           : 0;
                EXPECT_LE(needed.width() + mark, header->sectionSize(column));
            }
        }
        // Inside the page or window that shows it.
        if (widget->parentWidget() == top || widget->parentWidget() == top->window()) {
            EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()));
        }
    }
}

} // namespace support
