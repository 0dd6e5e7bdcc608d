/*
 * Runs the GoogleTest cases without creating a Qt application object.
 */
#include <gtest/gtest.h>

#include "support/QuietMachine.h"

int main(int argc, char **argv)
{
    support::useQuietMachine();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
