#pragma once
// A push button that always opens 20 pixels high with its laid-out bottom edge kept, so that
// buttons drawn at another platform's height line up. It adjusts itself once, when first shown,
// then emits Open() for the window that holds it. GUI thread only.

#include <QPushButton>

class PushButtonCrossPlatform : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;

    explicit PushButtonCrossPlatform(const QString &text, QWidget *parent = nullptr);

    // The rectangle a button designed at designed takes when it opens.
    static QRect openedRect(QRect designed);

signals:
    void Open();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Event_Open();
    bool m_opened = false;
};
