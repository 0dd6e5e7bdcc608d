#pragma once
// A one-line text label for text that changes many times a second (the copy pages' progress
// lines): setting the text only stores it and asks for a repaint without an erase pass.
// GUI thread only.

#include "controls/DoubleBufferCanvas.h"

class StaticTextFlickerFree : public DoubleBufferCanvas {
    Q_OBJECT
public:
    explicit StaticTextFlickerFree(QWidget *parent = nullptr, bool doubleBuffer = false);

    QString Text() const { return mText; }
    void SetText(const QString &text);

protected:
    void Paint(QPainter &g) override;

private:
    QString mText;
};
