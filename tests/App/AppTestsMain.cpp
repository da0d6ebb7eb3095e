// The app's tests show start refusals, whose message window is the window's own program, built beside the
// app rather than beside the tests.
#include <gtest/gtest.h>

#include "App/MessageWindowProcess.h"

int main(int argc, char** argv) {
    MessageWindowProcess::useProgram(QUORBEL_MESSAGE_WINDOW_PROGRAM);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
