#pragma once
// A 16 × 16 wheel of twelve spokes that turns while it is visible, drawn in the palette's text
// colour. GUI thread only; owned by the window it is created in.

#include <QTimer>
#include <QWidget>

namespace controls {

class ProgressWheel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget *parent = nullptr);
    bool spinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_frame = 0;
};

} // namespace controls
