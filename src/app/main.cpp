#include "app/App.h"
#include "app/GuardedApplication.h"
#include "app/ProgramIcon.h"
#include "copy/DeviceCopier.h"
#include "platform/Exceptions.h"
#include "platform/Ui.h"

#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// Process entry: the Qt application, the one application object, the start-up road once the
// event loop runs, and finalisation after it ends.
int main(int argc, char **argv)
{
    GuardedApplication qapp(argc, argv);
    QApplication::setApplicationName("Velistra");
    // The program ends through its own quit road, not when some window happens to close.
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 1;
    // Who the program is and how it is set up, read once here and handed on from the
    // application object to the pages and workers.
    App app(core::AppContext::load());
    try {
        QApplication::setWindowIcon(QIcon(ProgramIcon::picture()));
        QTimer::singleShot(0, &app, [&app] { ui::guard([&app] { app.Event_Open(); }); });
        status = qapp.exec();
    } catch (...) {
        // Last chance: an exception that escaped the event loop itself.
        const auto report = platform::describeException(std::current_exception());
        std::fprintf(stderr, "Velistra: %s: %s\n", report.typeName.c_str(), report.message.c_str());
    }
    app.finalise();
    // A copy given up on at quit (a device read that never returned) may still run; ending
    // without the static destructors keeps it from meeting what they take away. What it leaves
    // is removed at the next start.
    if (DeviceCopier::abandonedCopies() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
