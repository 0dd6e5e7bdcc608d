/*
 * Wraps Qt's event delivery so that exceptions thrown by handlers end here.
 */
#include "app/GuardedApplication.h"

#include "platform/Exceptions.h"
#include "platform/Ui.h"

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const platform::Stopped &) {
        // Stopped is swallowed without a report; true tells Qt the event was handled.
        return true;
    } catch (...) {
        ui::reportUnhandled(std::current_exception());
        return true; // handled: the program goes on
    }
}
