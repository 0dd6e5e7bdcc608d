#pragma once
// Turns a toolbar action into a busy indicator: while work runs its icon steps through a list
// of frames every 100 ms and its text says what is going on; when the work ends it gets back a
// resting icon and text. The registration lives with the action and goes with it.
// GUI thread only (a worker posts its start and stop to the GUI thread).

#include <QIcon>
#include <QList>
#include <QTimer>

class QAction;

class AnimatedToolbarTimer : public QTimer {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 100;

    // Starts at once (period 0) and then ticks every 100 ms; the frames are its own.
    AnimatedToolbarTimer(QAction *button, QList<QIcon> icons, QObject *parent = nullptr);

    int FramesShown() const { return int(m_tick); }

private:
    void Event_Action();

    QList<QIcon> icons;
    QAction *tbi;
    qint64 m_tick = 0;
};

namespace AnimatedToolbar {
// Registers (or replaces) the frames and the resting icon of a button; changes nothing else.
void AddAnimation(QAction *button, const QList<QIcon> &frames, const QIcon &stopIcon);
// Shows the first frame and `caption` and starts stepping; an empty helpTag leaves the tool tip.
// A button that was never registered is left alone.
void StartAnimation(QAction *button, const QString &caption, const QString &helpTag);
// Stops stepping and shows the resting icon and `caption`; also safe when nothing runs.
void StopAnimation(QAction *button, const QString &caption, const QString &helpTag);
// The running timer of a button, or none.
AnimatedToolbarTimer *TimerOf(QAction *button);
} // namespace AnimatedToolbar
