#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/QuietMachine.h"

// Tests that need queued calls or sockets get an event loop they can spin with
// support::waitUntil; nothing runs it behind their back.
int main(int argc, char **argv)
{
    support::useQuietMachine();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
