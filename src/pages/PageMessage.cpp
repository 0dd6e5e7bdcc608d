/*
 * Hands each message to its own heap-allocated box, which outlives the call.
 */
#include "pages/PageMessage.h"

#include <QMessageBox>
#include <QWidget>

namespace pages {

void ShowMessage(QWidget *page, const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(), message, QMessageBox::Ok, page->window());
    box->setObjectName(QStringLiteral("PageMessage"));
    box->setTextFormat(Qt::PlainText);
    // Without this, closed boxes would pile up until their parent window is destroyed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace pages
