#pragma once
// The Qt application of the program: every event it delivers (input, paint, timers, queued
// calls) runs inside the guard, so an exception that escapes a handler reaches the
// unhandled-error road instead of ending the process. GUI thread.

#include <QApplication>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
