// The app's tests show start refusals, whose message window is this program run again.
#include <gtest/gtest.h>

#include "App/MessageWindowMain.h"

int main(int argc, char** argv) {
    MessageWindowProcess::runIfAsked(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
