#pragma once
// A canvas whose owner draws in Paint(); in buffered mode every paint is composed in an
// off-screen image first and copied to the screen in one step. Qt already composes each
// widget paint off screen, so the program's controls use the unbuffered path; the buffered one
// is there for a subclass that asks for it. GUI thread only.

#include <QImage>
#include <QWidget>

class DoubleBufferCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DoubleBufferCanvas(QWidget *parent = nullptr, bool doubleBuffer = false);

    // Repaints without erasing first.
    void Redraw();
    bool IsDoubleBuffered() const { return mDoubleBuffer; }
    QSize BackBufferSize() const { return mBackBuffer.size(); }

signals:
    void Open();

protected:
    // Draws the control's content; the painter is the buffer's in buffered mode.
    virtual void Paint(QPainter &g);

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CheckBackBuffer();

    bool mDoubleBuffer;
    bool m_opened = false;
    QImage mBackBuffer;
};
