/*
 * Runs GoogleTest under a QApplication, whose constructor reads the platform variable, so the
 * offscreen default is set first.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "support/QuietMachine.h"

int main(int argc, char **argv)
{
    support::useQuietMachine();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
