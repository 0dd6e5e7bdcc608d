#include "app/PlaceholderPage.h"

#include "platform/Ui.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &pageName, const QString &detail, std::function<void()> onContinue)
    : m_pageName(pageName), m_onContinue(std::move(onContinue))
{
    setObjectName(pageName);
    resize(560, 360);
    auto *layout = new QVBoxLayout(this);
    auto *headline = new QLabel(QString("The page \"%1\" is not built yet.").arg(pageName), this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    auto *body = new QLabel(detail, this);
    body->setTextFormat(Qt::PlainText);  // the detail may quote texts from outside
    body->setWordWrap(true);
    // The whole width for the wrapped detail: aligned in the layout, it would get only its
    // narrowest width and lose lines.
    body->setAlignment(Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(headline, 0, Qt::AlignHCenter);
    layout->addWidget(body);
    if (m_onContinue) {
        auto *next = new QPushButton("Continue", this);
        next->setObjectName("btnContinue");
        connect(next, &QPushButton::clicked, this, &PlaceholderPage::Continue);
        layout->addWidget(next, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
}

void PlaceholderPage::Continue()
{
    if (m_onContinue)
        ui::guard(m_onContinue);
}
