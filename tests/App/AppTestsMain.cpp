// The app's tests show start refusals, whose message window is the window's own program, built beside the
// app rather than beside the tests.
#include <gtest/gtest.h>

#include <csignal>

#include "App/MessageWindowProcess.h"

int main(int argc, char** argv) {
    // The app keeps a termination signal it was started ignoring ignored, run here or started from here: one
    // this test run was started ignoring (a shell ignores SIGINT for a job in the background) would stop the
    // tests' signals from reaching it. A test that wants one ignored asks for it.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
    MessageWindowProcess::useProgram(QUORBEL_MESSAGE_WINDOW_PROGRAM);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
