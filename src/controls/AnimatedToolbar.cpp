/*
 * Animates a toolbar action's icon by cycling through a list of frames on a timer. AddAnimation
 * keeps the frames and the stop icon in a child object of the action; StartAnimation and
 * StopAnimation look that object up and do nothing without it, so registration must come first.
 * The timer is in turn a child of the registration, so destroying the action ends its animation
 * too.
 */
#include "controls/AnimatedToolbar.h"

#include <QAction>
#include <QPointer>

namespace {

// What a button was registered with; a child of the action, so it dies with the button.
class Registration : public QObject {
public:
    explicit Registration(QAction *button) : QObject(button) { setObjectName(kName); }
    static inline const QString kName = QStringLiteral("velistra-animation");

    QList<QIcon> frames;
    QIcon stopIcon;
    // Becomes null by itself when the timer is deleted, so a repeated start or stop deletes null,
    // which is harmless.
    QPointer<AnimatedToolbarTimer> timer;
};

Registration *registrationOf(QAction *button)
{
    return button ? button->findChild<Registration *>(Registration::kName, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

AnimatedToolbarTimer::AnimatedToolbarTimer(QAction *button, QList<QIcon> frames, QObject *parent)
    : QTimer(parent), icons(std::move(frames)), tbi(button)
{
    // Zero makes the first tick fire as soon as the event loop is idle; that tick then sets the
    // frame interval.
    setInterval(0);
    connect(this, &QTimer::timeout, this, &AnimatedToolbarTimer::Event_Action);
}

void AnimatedToolbarTimer::Event_Action()
{
    if (interval() != kFrameMs)
        setInterval(kFrameMs);
    // An empty list would make the modulo below divide by zero. With three frames, ticks 0 to 3
    // show frames 0, 1, 2, 0.
    if (icons.isEmpty() || !tbi)
        return;
    // Each animation counts its own frames from the first, within its own list.
    tbi->setIcon(icons.at(int(m_tick % icons.size())));
    ++m_tick;
}

namespace AnimatedToolbar {

void AddAnimation(QAction *button, const QList<QIcon> &frames, const QIcon &stopIcon)
{
    if (!button)
        return;
    Registration *registration = registrationOf(button);
    if (!registration)
        registration = new Registration(button);
    // A running timer holds its own copy of the frames, so new ones show from the next start.
    registration->frames = frames;
    registration->stopIcon = stopIcon;
}

void StartAnimation(QAction *button, const QString &caption, const QString &helpTag)
{
    Registration *registration = registrationOf(button);
    if (!registration)
        return;
    delete registration->timer; // a second start replaces the running animation
    auto *timer = new AnimatedToolbarTimer(button, registration->frames, registration);
    button->setText(caption);
    if (!helpTag.isEmpty())
        button->setToolTip(helpTag);
    if (!registration->frames.isEmpty())
        button->setIcon(registration->frames.first());
    registration->timer = timer;
    timer->start();
}

void StopAnimation(QAction *button, const QString &caption, const QString &helpTag)
{
    Registration *registration = registrationOf(button);
    if (!registration)
        return;
    delete registration->timer;
    button->setIcon(registration->stopIcon);
    button->setText(caption);
    if (!helpTag.isEmpty())
        button->setToolTip(helpTag);
}

AnimatedToolbarTimer *TimerOf(QAction *button)
{
    Registration *registration = registrationOf(button);
    return registration ? registration->timer.data() : nullptr;
}

} // namespace AnimatedToolbar
