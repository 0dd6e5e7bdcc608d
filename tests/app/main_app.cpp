#include "app/GuardedApplication.h"

#include <gtest/gtest.h>

#include "support/QuietMachine.h"

// The application tests run under the program's own guarded Qt application, so an exception
// escaping an event handler takes the same road as in the program.
int main(int argc, char **argv)
{
    support::useQuietMachine();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
